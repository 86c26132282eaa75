// video_encoder.cpp -- ffmpeg through posix_spawn, frames handed over with vmsplice, the output renamed into place.
#include "video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr std::size_t page = 4096;
// 1 MB, the most Linux grants by default (fs.pipe-max-size): a frame is a few hand-overs. A larger
// request is refused and would leave the pipe at 64 KB, which costs twice the processor time.
constexpr int wanted_pipe_bytes = 1 << 20;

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

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes all n bytes; by reference (vmsplice) the reader copies the pages out of this process's memory.
bool hand_over(int fd, const std::uint8_t* bytes, std::size_t n, bool by_reference, std::string& error)
{
    while (n > 0) {
        iovec v{const_cast<std::uint8_t*>(bytes), n};
        const ssize_t w = by_reference ? ::vmsplice(fd, &v, 1, 0) : ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            return false;
        }
        bytes += w;
        n -= std::size_t(w);
    }
    return true;
}

void read_log(video_encoder* v)
{
    char piece[4096];
    for (;;) {
        const ssize_t n = ::read(v->log_fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (v->log.size() < 64 * 1024)
            v->log.append(piece, std::size_t(n));
    }
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits for the child; its exit status, or 128 + the signal that ended it. When stop is set meanwhile
// the child is killed first.
int wait_child(pid_t pid, const volatile sig_atomic_t* stop = nullptr)
{
    int status = 0;
    bool killed = false;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
        if (stop != nullptr && *stop && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void stop_log(video_encoder& v)
{
    if (v.log_reader.joinable())
        v.log_reader.join();
    close_fd(v.log_fd);
}

}  // namespace

std::string video_temp_name_for(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".part-" + std::to_string(getpid());
}

void video_page_free::operator()(std::uint8_t* p) const { std::free(p); }

bool video_encoding_for(const std::string& path, bool lossless, video_encoding& e, std::string& error)
{
    const std::string ext = extension_of(path);
    e = video_encoding{};
    // x264's output depends on its number of threads, which it otherwise takes from the processor count:
    // a fixed number gives the same file on every machine.
    const std::vector<std::string> h264 = joined(
        {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p", "-threads", "8"}, bt709);
    if (ext == "mp4" && !lossless) {
        e.container = "mp4";
        e.codec = joined(h264, {"-movflags", "+faststart"});
    } else if (ext == "mkv") {
        e.container = "matroska";
        if (lossless) {
            e.layout = video_layout::bgra;
            e.input_format = "bgr0";
            // H.264's lossless RGB: three times FFV1's speed on these frames, for a half larger file.
            e.codec = {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0", "-threads", "8"};
        } else {
            e.codec = h264;
        }
    } else if (ext == "webm" && !lossless) {
        e.container = "webm";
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
        // video_gif writes it with giflib, not ffmpeg.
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
    if (e.input_format.empty())
        e.input_format = video_layout_name(e.layout);
    return true;
}

bool video_ffmpeg_found()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty())
            dir = ".";
        if (::access((dir + "/ffmpeg").c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool video_encoder_start(video_encoder& v, const video_encoding& e, const std::string& path, int width, int height,
                         int fps, std::string& error)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    v.final_path = path;
    v.temp_path = video_temp_name_for(path);
    // Creating the file proves the place is writable before anything runs.
    const int probe = ::open(v.temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (probe < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        v.temp_path.clear();
        return false;
    }
    ::close(probe);

    int input[2], log[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(log, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        video_encoder_abandon(v);
        return false;
    }
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "rawvideo",
                                     "-pix_fmt", e.input_format, "-video_size",
                                     std::to_string(width) + "x" + std::to_string(height), "-framerate",
                                     std::to_string(fps), "-i", "pipe:0"};
    args.insert(args.end(), e.codec.begin(), e.codec.end());
    args.insert(args.end(), {"-f", e.container, "-y", v.temp_path});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: an interruption from the terminal reaches this program, which stops ffmpeg
    // itself, rather than ffmpeg closing a half file on its own.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const int r = ::posix_spawnp(&v.pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(input[0]);
    ::close(log[1]);
    v.out_fd = input[1];
    v.log_fd = log[0];
    if (r != 0) {
        v.pid = -1;
        error = r == ENOENT ? "ffmpeg is not on PATH (install Debian's ffmpeg package)"
                            : std::string("cannot start ffmpeg: ") + std::strerror(r);
        video_encoder_abandon(v);
        return false;
    }
    v.log_reader = std::thread(read_log, &v);
    ::fcntl(v.out_fd, F_SETPIPE_SZ, wanted_pipe_bytes);
    const int capacity = ::fcntl(v.out_fd, F_GETPIPE_SZ);
    v.pipe_capacity = capacity > 0 ? std::size_t(capacity) : std::size_t(wanted_pipe_bytes);
    v.splice = true;
    v.frame_bytes = video_frame_bytes(e.layout, width, height);
    return true;
}

bool video_encoder_start_raw(video_encoder& v, const std::string& path, std::size_t frame_bytes, std::string& error)
{
    if (path == "-") {
        v.out_fd = ::dup(1);
    } else {
        v.out_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (v.out_fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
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

std::uint8_t* video_encoder_next_buffer(video_encoder& v)
{
    // A buffer may be reused once the pipe can no longer hold any of its pages: at most pipe_capacity
    // bytes are in the pipe, all of them handed over last.
    for (std::size_t i = 0; i < v.ring.size(); ++i) {
        video_buffer& b = v.ring[i];
        if (i != v.current && (!v.splice || b.spliced_end == 0 || v.written >= b.spliced_end + v.pipe_capacity)) {
            v.current = i;
            return b.bytes.get();
        }
    }
    video_buffer b;
    const std::size_t rounded = (v.frame_bytes + page - 1) / page * page;
    b.bytes.reset(static_cast<std::uint8_t*>(std::aligned_alloc(page, rounded)));
    v.ring.push_back(std::move(b));
    v.current = v.ring.size() - 1;
    return v.ring.back().bytes.get();
}

bool video_encoder_write(video_encoder& v, std::string& error)
{
    video_buffer& b = v.ring[v.current];
    std::string why;
    bool ok = hand_over(v.out_fd, b.bytes.get(), v.frame_bytes, v.splice, why);
    if (!ok && v.splice && why == std::strerror(EINVAL)) {
        // Not a pipe after all: plain writes.
        v.splice = false;
        why.clear();
        ok = hand_over(v.out_fd, b.bytes.get(), v.frame_bytes, false, why);
    }
    if (!ok && v.pid >= 0) {
        // ffmpeg has gone: what it said is the reason.
        close_fd(v.out_fd);
        const int status = wait_child(v.pid);
        v.pid = -1;
        stop_log(v);
        error = "ffmpeg stopped reading frames (exit status " + std::to_string(status) + ")";
        if (!v.log.empty())
            error += ":\n" + v.log;
        return false;
    }
    if (!ok) {
        error = "cannot write the frames: " + why;
        return false;
    }
    v.written += v.frame_bytes;
    b.spliced_end = v.written;
    ++v.frames;
    return true;
}

bool video_encoder_finish(video_encoder& v, const volatile sig_atomic_t& stop, std::string& error)
{
    close_fd(v.out_fd);
    if (v.pid < 0)
        return true;
    const int status = wait_child(v.pid, &stop);
    v.pid = -1;
    stop_log(v);
    if (stop) {
        error = "interrupted";
        video_encoder_abandon(v);
        return false;
    }
    if (status != 0) {
        error = "ffmpeg failed (exit status " + std::to_string(status) + ")";
        if (!v.log.empty())
            error += ":\n" + v.log;
        video_encoder_abandon(v);
        return false;
    }
    if (::rename(v.temp_path.c_str(), v.final_path.c_str()) != 0) {
        error = "cannot write " + v.final_path + ": " + std::strerror(errno);
        video_encoder_abandon(v);
        return false;
    }
    v.temp_path.clear();
    return true;
}

void video_encoder_abandon(video_encoder& v)
{
    close_fd(v.out_fd);
    if (v.pid >= 0) {
        ::kill(v.pid, SIGKILL);
        wait_child(v.pid);
        v.pid = -1;
    }
    stop_log(v);
    if (!v.temp_path.empty())
        ::unlink(v.temp_path.c_str());
    v.temp_path.clear();
}
