// video_encoder.cpp -- ffmpeg fed through a pipe it reads while frames are handed over with vmsplice,
// or the raw frames written to a file, each output renamed into place when whole.
#include "video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t page = 4096;
// 1 MB, the most Linux grants by default (fs.pipe-max-size): a frame is a few hand-overs. A larger
// request is refused and would leave the pipe at 64 KB, which costs twice the processor time.
constexpr int wanted_pipe_bytes = 1 << 20;
// How long a wait sleeps between looks at the stop flag.
constexpr int poll_ms = 20;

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

}  // namespace

void video_page_free::operator()(std::uint8_t* p) const { std::free(p); }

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
        video_close_fd(v.out_fd);
        const int status = video_ffmpeg_wait(v.ffmpeg, v.stop);
        error = status < 0 ? "interrupted" : video_ffmpeg_failure("ffmpeg stopped reading frames", status, v.ffmpeg.log);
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
        error = status < 0 ? "interrupted" : video_ffmpeg_failure("ffmpeg failed", status, v.ffmpeg.log);
        video_encoder_abandon(v);
        return false;
    }
    return video_output_commit(v.output, error);
}

void video_encoder_abandon(video_encoder& v)
{
    video_close_fd(v.out_fd);
    video_ffmpeg_kill(v.ffmpeg);
    video_output_abandon(v.output);
}
