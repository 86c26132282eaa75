// video_encoder.cpp -- ffmpeg started as a child bound to this process, frames handed over with
// vmsplice, the output renamed into place, parts joined by ffmpeg's concat demuxer.
#include "video_encoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

constexpr std::size_t page = 4096;
// 1 MB, the most Linux grants by default (fs.pipe-max-size): a frame is a few hand-overs. A larger
// request is refused and would leave the pipe at 64 KB, which costs twice the processor time.
constexpr int wanted_pipe_bytes = 1 << 20;
// How long a wait sleeps between looks at the stop flag.
constexpr int poll_ms = 20;

std::string extension_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Tags that tell players the frames are BT.709 studio range, as video_ycbcr makes them.
const std::vector<std::string> bt709 = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                        "-color_trc",  "bt709", "-color_range",     "tv"};
// Muxers leave out their version and draw no random identifiers: the same frames give the same bytes.
const std::vector<std::string> bitexact = {"-fflags", "+bitexact"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool stopped(const volatile sig_atomic_t* stop) { return stop != nullptr && *stop != 0; }

// Writes all n bytes; by reference (vmsplice) the reader copies the pages out of this process's memory.
// A descriptor set not to block is waited on in short polls, so that stop is seen however long the
// reader takes; a blocking one returns early on the stopping signal. The failure's errno in why.
bool hand_over(int fd, const std::uint8_t* bytes, std::size_t n, bool by_reference, bool nonblocking,
               const volatile sig_atomic_t* stop, int& why)
{
    while (n > 0) {
        if (stopped(stop)) {
            why = EINTR;
            return false;
        }
        iovec v{const_cast<std::uint8_t*>(bytes), n};
        const ssize_t w =
            by_reference ? ::vmsplice(fd, &v, 1, nonblocking ? SPLICE_F_NONBLOCK : 0) : ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, poll_ms);
                continue;
            }
            why = errno;
            return false;
        }
        bytes += w;
        n -= std::size_t(w);
    }
    return true;
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void sleep_ms(int ms)
{
    timespec t{0, long(ms) * 1000000L};
    ::nanosleep(&t, nullptr);
}

int status_of(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// What ffmpeg wrote on its standard error, at most 64 kB.
void read_log(video_ffmpeg& f)
{
    if (f.log_fd < 0)
        return;
    char piece[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(f.log_fd, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || f.log.size() >= 64 * 1024)
            break;
        f.log.append(piece, std::size_t(n));
        at += n;
    }
    close_fd(f.log_fd);
}

std::string failure_text(const std::string& what, int status, const std::string& log)
{
    std::string text = what + " (exit status " + std::to_string(status) + ")";
    if (status == 128 + SIGXFSZ)
        text += ": its output reached the file size limit (ulimit -f): File too large";
    if (!log.empty())
        text += ":\n" + log;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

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

void video_page_free::operator()(std::uint8_t* p) const { std::free(p); }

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

bool video_encoding_for(const std::string& path, bool lossless, video_encoding& e, std::string& error)
{
    const std::string ext = extension_of(path);
    e = video_encoding{};
    e.extension = ext;
    const std::vector<std::string> h264 = joined(
        {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p"}, bt709);
    if (ext == "mp4" && !lossless) {
        e.container = "mp4";
        e.codec = joined(h264, {"-movflags", "+faststart"});
        e.joinable = true;
    } else if (ext == "mkv") {
        e.container = "matroska";
        e.joinable = true;
        if (lossless) {
            e.layout = video_layout::bgra;
            e.input_format = "bgr0";
            // H.264's lossless RGB: three times FFV1's speed on these frames, for a half larger file.
            e.codec = {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0"};
        } else {
            e.codec = h264;
        }
    } else if (ext == "webm" && !lossless) {
        e.container = "webm";
        e.joinable = true;
        e.codec = joined({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf",
                          "32", "-b:v", "0", "-pix_fmt", "yuv420p"},
                         bt709);
    } else if (ext == "webp") {
        e.container = "webp";
        e.layout = lossless ? video_layout::bgra : video_layout::yuv420p;
        e.codec = {"-c:v", "libwebp_anim", "-loop", "0"};
        if (lossless)
            e.codec.insert(e.codec.end(), {"-lossless", "1", "-compression_level", "6"});
        else
            e.codec.insert(e.codec.end(), {"-quality", "80"});
    } else if (ext == "gif") {
        // The demo's frames have at most 256 colours: GIF keeps them exactly, with or without --lossless.
        e.container = "gif";
        e.layout = video_layout::pal8;
        e.codec = {"-c:v", "gif", "-loop", "0"};
    } else if (ext == "mp4" || ext == "webm") {
        error = "--lossless writes lossless RGB H.264 in Matroska (.mkv), lossless WebP (.webp) or GIF (.gif), not ." + ext;
        return false;
    } else {
        error = "cannot tell the format from the name " + path + ": give it .mp4, .mkv, .webm, .webp or .gif";
        return false;
    }
    e.codec = joined(e.codec, bitexact);
    if (e.input_format.empty())
        e.input_format = video_layout_name(e.layout);
    return true;
}

int video_encoder_threads(int jobs, int scale)
{
    // Sixteen threads among the encoders, as one encoder alone keeps no more busy at these frame
    // sizes; fewer for large frames, since each thread holds frames of its own (x264 at 6400 x 4800:
    // about 150 MB a thread).
    const int most = std::max(2, 64 / (scale * scale));
    return std::max(1, std::min(16 / jobs, most));
}

void video_encoding_pin_threads(video_encoding& e, int jobs, int scale)
{
    e.codec.insert(e.codec.end(), {"-threads", std::to_string(video_encoder_threads(jobs, scale))});
}

video_encoding video_part_encoding(const video_encoding& e)
{
    video_encoding part = e;
    part.container = "nut";
    part.extension = "nut";
    part.codec.clear();
    for (std::size_t i = 0; i < e.codec.size(); ++i) {
        if (e.codec[i] == "-movflags" && i + 1 < e.codec.size())
            ++i;
        else
            part.codec.push_back(e.codec[i]);
    }
    return part;
}

std::string video_ffmpeg_path()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return "";
    const std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is the working folder.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ffmpeg";
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

bool video_ffmpeg_found() { return !video_ffmpeg_path().empty(); }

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
    close_fd(o.lock_fd);
    return true;
}

void video_output_abandon(video_output& o)
{
    if (!o.temp_path.empty())
        ::unlink(o.temp_path.c_str());
    o.temp_path.clear();
    close_fd(o.lock_fd);
}

const char* video_output_pending(const video_output& o) { return o.temp_path.empty() ? nullptr : o.temp_path.c_str(); }

bool video_ffmpeg_spawn(video_ffmpeg& f, const std::vector<std::string>& args, int in_fd, std::string& error)
{
    f = video_ffmpeg{};
    const std::string program = video_ffmpeg_path();
    if (program.empty()) {
        error = "ffmpeg is not on PATH (install Debian's ffmpeg package)";
        return false;
    }
    // Everything the child needs is made before the fork: between fork and exec it only calls what a
    // signal handler may.
    std::vector<std::string> all = {"ffmpeg"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    f.log_fd = ::memfd_create("ffmpeg-log", MFD_CLOEXEC);
    int report[2] = {-1, -1};   // the exec's errno, when it fails
    if (null_fd < 0 || f.log_fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        if (null_fd >= 0)
            ::close(null_fd);
        close_fd(f.log_fd);
        close_fd(report[0]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A process group of its own, so that a terminal's interruption reaches this program, which
        // ends ffmpeg itself; and killed with this process whatever way it ends.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        struct sigaction defaults{};
        defaults.sa_handler = SIG_DFL;
        // SIGXFSZ too: ffmpeg that ignores it takes a file size limit's failed writes for done ones and
        // exits 0 with a file cut short.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGXFSZ})
            ::sigaction(s, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(in_fd >= 0 ? in_fd : null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(f.log_fd, 2);
        ::execve(program.c_str(), argv.data(), environ);
        const int why = errno;
        [[maybe_unused]] const ssize_t told = ::write(report[1], &why, sizeof why);
        ::_exit(127);
    }
    const int fork_errno = errno;
    ::close(null_fd);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        close_fd(f.log_fd);
        error = std::string("cannot start ffmpeg: ") + std::strerror(fork_errno);
        return false;
    }
    ::setpgid(pid, pid);
    f.pid = pid;
    int why = 0;
    ssize_t n;
    while ((n = ::read(report[0], &why, sizeof why)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == ssize_t(sizeof why)) {
        video_ffmpeg_kill(f);
        close_fd(f.log_fd);
        error = "cannot start " + program + ": " + std::strerror(why);
        return false;
    }
    return true;
}

int video_ffmpeg_wait(video_ffmpeg& f, const volatile sig_atomic_t* stop)
{
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(f.pid, &status, WNOHANG);
        if (r == f.pid) {
            f.pid = -1;
            read_log(f);
            return status_of(status);
        }
        if (r < 0 && errno != EINTR) {
            f.pid = -1;
            read_log(f);
            return -1;
        }
        if (stopped(stop)) {
            video_ffmpeg_kill(f);
            return -1;
        }
        sleep_ms(poll_ms);
    }
}

void video_ffmpeg_kill(video_ffmpeg& f)
{
    if (f.pid > 0) {
        ::kill(-f.pid, SIGKILL);
        ::kill(f.pid, SIGKILL);
        while (::waitpid(f.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    f.pid = -1;
    read_log(f);
}

bool video_encoder_start(video_encoder& v, const video_encoding& e, const std::string& path, int width, int height,
                         int fps, const volatile sig_atomic_t* stop, std::string& error)
{
    v.stop = stop;
    // Claiming the name proves the place is writable before anything runs.
    if (!video_output_claim(v.output, path, error))
        return false;
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        video_encoder_abandon(v);
        return false;
    }
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "rawvideo",
                                     "-pix_fmt", e.input_format, "-video_size",
                                     std::to_string(width) + "x" + std::to_string(height), "-framerate",
                                     std::to_string(fps), "-i", "pipe:0"};
    args.insert(args.end(), e.codec.begin(), e.codec.end());
    // A file: URL of an absolute path: no folder name is read as another protocol (pipe:, http:).
    args.insert(args.end(), {"-f", e.container, "-y", "file:" + v.output.temp_path});
    const bool started = video_ffmpeg_spawn(v.ffmpeg, args, input[0], error);
    ::close(input[0]);
    v.out_fd = input[1];
    if (!started) {
        video_encoder_abandon(v);
        return false;
    }
    // The pipe is this program's own: not blocking, so that every wait on ffmpeg can see a stop.
    ::fcntl(v.out_fd, F_SETFL, ::fcntl(v.out_fd, F_GETFL) | O_NONBLOCK);
    v.owns_fd_mode = true;
    ::fcntl(v.out_fd, F_SETPIPE_SZ, wanted_pipe_bytes);
    const int capacity = ::fcntl(v.out_fd, F_GETPIPE_SZ);
    v.pipe_capacity = capacity > 0 ? std::size_t(capacity) : std::size_t(wanted_pipe_bytes);
    v.splice = true;
    v.frame_bytes = video_frame_bytes(e.layout, width, height);
    return true;
}

bool video_encoder_start_raw(video_encoder& v, const std::string& path, std::size_t frame_bytes,
                             const volatile sig_atomic_t* stop, std::string& error)
{
    v.stop = stop;
    if (path == "-") {
        v.out_fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    } else {
        if (!video_output_claim(v.output, path, error))
            return false;
        v.out_fd = ::open(v.output.temp_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (v.out_fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        video_encoder_abandon(v);
        return false;
    }
    struct stat st;
    if (::fstat(v.out_fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        ::fcntl(v.out_fd, F_SETPIPE_SZ, wanted_pipe_bytes);
        const int capacity = ::fcntl(v.out_fd, F_GETPIPE_SZ);
        v.splice = capacity > 0;
        v.pipe_capacity = std::size_t(capacity);
    }
    v.frame_bytes = frame_bytes;
    return true;
}

std::uint8_t* video_encoder_next_buffer(video_encoder& v, std::string& error)
{
    // A buffer may be reused once the pipe can no longer hold any of its pages: at most pipe_capacity
    // bytes are in the pipe, all of them handed over last. With frames larger than the pipe, the
    // buffer before the current one is always free again: the ring stays at video_ring_most.
    for (std::size_t i = 0; i < v.ring.size(); ++i) {
        video_buffer& b = v.ring[i];
        if (i != v.current && (!v.splice || b.spliced_end == 0 || v.written >= b.spliced_end + v.pipe_capacity)) {
            v.current = i;
            return b.bytes.get();
        }
    }
    const std::size_t rounded = (v.frame_bytes + page - 1) / page * page;
    void* bytes = v.ring.size() < video_ring_most ? std::aligned_alloc(page, rounded) : nullptr;
    if (bytes == nullptr) {
        error = "out of memory for a frame of " + std::to_string(v.frame_bytes) + " bytes";
        return nullptr;
    }
    video_buffer b;
    b.bytes.reset(static_cast<std::uint8_t*>(bytes));
    v.ring.push_back(std::move(b));
    v.current = v.ring.size() - 1;
    return v.ring.back().bytes.get();
}

bool video_encoder_write(video_encoder& v, std::string& error)
{
    video_buffer& b = v.ring[v.current];
    int why = 0;
    bool ok = hand_over(v.out_fd, b.bytes.get(), v.frame_bytes, v.splice, v.owns_fd_mode, v.stop, why);
    if (!ok && v.splice && why == EINVAL) {
        // Not a pipe after all: plain writes.
        v.splice = false;
        ok = hand_over(v.out_fd, b.bytes.get(), v.frame_bytes, false, v.owns_fd_mode, v.stop, why);
    }
    if (!ok && stopped(v.stop)) {
        error = "interrupted";
        return false;
    }
    if (!ok && v.ffmpeg.pid >= 0) {
        // ffmpeg has gone: what it said is the reason.
        close_fd(v.out_fd);
        const int status = video_ffmpeg_wait(v.ffmpeg, v.stop);
        error = status < 0 ? "interrupted" : failure_text("ffmpeg stopped reading frames", status, v.ffmpeg.log);
        return false;
    }
    if (!ok) {
        error = "cannot write " + (v.output.final_path.empty() ? std::string("standard output") : v.output.final_path) +
                ": " + std::strerror(why);
        return false;
    }
    v.written += v.frame_bytes;
    b.spliced_end = v.written;
    ++v.frames;
    return true;
}

bool video_encoder_finish(video_encoder& v, std::string& error)
{
    const bool closed = v.out_fd < 0 || ::close(v.out_fd) == 0;
    v.out_fd = -1;
    if (v.ffmpeg.pid < 0) {
        if (!closed) {
            error = "cannot write " + v.output.final_path + ": " + std::strerror(errno);
            video_encoder_abandon(v);
            return false;
        }
        return v.output.temp_path.empty() || video_output_commit(v.output, error);
    }
    const int status = video_ffmpeg_wait(v.ffmpeg, v.stop);
    if (status != 0) {
        error = status < 0 ? "interrupted" : failure_text("ffmpeg failed", status, v.ffmpeg.log);
        video_encoder_abandon(v);
        return false;
    }
    return video_output_commit(v.output, error);
}

void video_encoder_abandon(video_encoder& v)
{
    close_fd(v.out_fd);
    video_ffmpeg_kill(v.ffmpeg);
    video_output_abandon(v.output);
}

bool video_join_parts(const video_encoding& e, const std::vector<video_part>& parts, int fps,
                      const std::string& list_path, const std::string& path, const volatile sig_atomic_t* stop,
                      std::string& error)
{
    // Each part's length given outright: the concat demuxer lays the next part's timestamps after it
    // to the microsecond, where a container's rounded duration would leave a gap or an overlap.
    std::string list = "ffconcat version 1.0\n";
    for (const video_part& p : parts) {
        const std::size_t slash = p.path.find_last_of('/');
        // Nothing follows the last part: its own length stands (a given one would be rounded again).
        if (&p == &parts.back()) {
            list += "file '" + p.path.substr(slash + 1) + "'\n";
            break;
        }
        const std::int64_t us = (p.frames * 1000000 * 2 + fps) / (2 * std::int64_t(fps));
        char duration[64];
        std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n", static_cast<long long>(us / 1000000),
                      static_cast<long long>(us % 1000000));
        // The parts' names are this program's own (letters, digits, a point), beside the list.
        list += "file '" + p.path.substr(slash + 1) + "'\n" + duration;
    }
    const int fd = ::open(list_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool listed = fd >= 0 && ::write(fd, list.data(), list.size()) == ssize_t(list.size());
    if (fd >= 0)
        ::close(fd);
    if (!listed) {
        error = "cannot write " + list_path + ": " + std::strerror(errno);
        return false;
    }
    char absolute[PATH_MAX];
    if (::realpath(list_path.c_str(), absolute) == nullptr) {
        error = "cannot read " + list_path + ": " + std::strerror(errno);
        return false;
    }
    video_output out;
    if (!video_output_claim(out, path, error))
        return false;
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "concat", "-safe", "0",
                                     "-i", std::string("file:") + absolute, "-map", "0", "-c", "copy"};
    if (e.container == "mp4") {
        // The time scale one encoder's file gets from its 1/fps input (the rate doubled until it
        // reaches 10000), where the parts' own time base would give another.
        int scale = fps;
        while (scale < 10000)
            scale *= 2;
        args.insert(args.end(), {"-movflags", "+faststart", "-video_track_timescale", std::to_string(scale)});
    }
    // The colour tags again: NUT keeps only what the codec's own headers say (VP9's leave out the
    // primaries and the transfer).
    for (std::size_t i = 0; i + 1 < e.codec.size(); ++i)
        if (e.codec[i].rfind("-color", 0) == 0)
            args.insert(args.end(), {e.codec[i], e.codec[i + 1]});
    args = joined(args, bitexact);
    args.insert(args.end(), {"-f", e.container, "-y", "file:" + out.temp_path});
    video_ffmpeg f;
    if (!video_ffmpeg_spawn(f, args, -1, error)) {
        video_output_abandon(out);
        return false;
    }
    const int status = video_ffmpeg_wait(f, stop);
    if (status != 0) {
        error = status < 0 ? "interrupted" : failure_text("ffmpeg failed to join the parts", status, f.log);
        video_output_abandon(out);
        return false;
    }
    return video_output_commit(out, error);
}
