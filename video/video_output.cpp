// video_output.cpp -- temporary files claimed and held locked in the output's folder, renamed into place
// when whole, and those of killed exports swept away.
#include "video_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether name is prefix, six of the characters mkstemp and mkdtemp draw, then suffix.
bool temporary_name(const char* name, const char* prefix, const char* suffix)
{
    const std::size_t p = std::strlen(prefix), n = std::strlen(name);
    if (n != p + 6 + std::strlen(suffix) || std::strncmp(name, prefix, p) != 0 || std::strcmp(name + p + 6, suffix) != 0)
        return false;
    for (std::size_t i = p; i < p + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes what a part folder holds (files only: an export puts nothing else there).
void empty_folder(int folder_fd)
{
    const int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (d == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(d))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(folder_fd, entry->d_name, 0);
    ::closedir(d);
}

}  // namespace

bool video_temporary_hold(int fd, const std::string& path)
{
    // A file system without locks gives none to a sweep either, which then removes nothing.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && same_entry(held, named);
}

void video_remove_abandoned(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return;
    const int folder_fd = ::dirfd(d);
    while (const dirent* entry = ::readdir(d)) {
        const bool file = temporary_name(entry->d_name, ".tv", ".tmp");
        const bool parts = temporary_name(entry->d_name, ".tvd", "");
        if (!file && !parts)
            continue;
        const int fd = ::openat(folder_fd, entry->d_name,
                                (parts ? O_DIRECTORY : O_NONBLOCK) | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked, then checked to be still what the name holds: an export that made it a moment ago
        // takes the lock after this one and, finding its name gone, makes another.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && held.st_uid == ::geteuid() && (parts ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(held, named)) {
            if (parts)
                empty_folder(fd);
            ::unlinkat(folder_fd, entry->d_name, parts ? AT_REMOVEDIR : 0);
        }
        ::close(fd);
    }
    ::closedir(d);
}

bool video_output_claim(video_output& o, const std::string& path, std::string& error)
{
    o = video_output{};
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    // The finished file is renamed onto the name: a device or a pipe there would be replaced by it
    // (as root, /dev/null itself). A symlink is replaced, its target left alone.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        error = "cannot write " + path + ": it is a device or a pipe, not a file";
        return false;
    }
    char folder[PATH_MAX];
    if (::realpath(folder_of(path).c_str(), folder) == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    video_remove_abandoned(folder);
    std::string name;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        name = folder;
        if (name.back() != '/')
            name += '/';
        name += ".tvXXXXXX.tmp";
        fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!video_temporary_hold(fd, name)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        error = "cannot write " + path + ": its temporary files were removed as it made them";
        return false;
    }
    // Readable as any file this program makes: mkostemps gives 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    o.final_path = path;
    o.temp_path = name;
    o.lock_fd = fd;
    return true;
}

bool video_output_commit(video_output& o, std::string& error)
{
    struct stat st;
    if (::stat(o.temp_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        error = "ffmpeg exited without writing " + o.final_path;
        video_output_abandon(o);
        return false;
    }
    if (::rename(o.temp_path.c_str(), o.final_path.c_str()) != 0) {
        error = "cannot write " + o.final_path + ": " + std::strerror(errno);
        video_output_abandon(o);
        return false;
    }
    o.temp_path.clear();
    video_close_fd(o.lock_fd);
    return true;
}

void video_output_abandon(video_output& o)
{
    if (!o.temp_path.empty())
        ::unlink(o.temp_path.c_str());
    o.temp_path.clear();
    video_close_fd(o.lock_fd);
}

void video_close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

const char* video_output_pending(const video_output& o) { return o.temp_path.empty() ? nullptr : o.temp_path.c_str(); }
