// video_join.cpp -- the parts listed with their lengths for ffmpeg's concat demuxer and copied into the
// output, its time scale and colour tags as one encoder's file has them.
#include "video_join.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video_ffmpeg.h"
#include "video_output.h"

namespace {

// The concat demuxer's list of the parts, beside them: each part's length given outright, so that it
// lays the next part's timestamps after it to the microsecond, where a container's rounded duration
// would leave a gap or an overlap.
std::string concat_list(const std::vector<video_part>& parts, int fps)
{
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
    return list;
}

// ffmpeg's arguments that copy the listed parts (list, an absolute path) into temp_path in e's container.
std::vector<std::string> join_args(const video_encoding& e, int fps, const char* list, const std::string& temp_path)
{
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "concat", "-safe", "0",
                                     "-i", std::string("file:") + list, "-map", "0", "-c", "copy"};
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
    args.insert(args.end(), video_bitexact.begin(), video_bitexact.end());
    args.insert(args.end(), {"-f", e.container, "-y", "file:" + temp_path});
    return args;
}

}  // namespace

bool video_join_parts(const video_encoding& e, const std::vector<video_part>& parts, int fps,
                      const std::string& list_path, const std::string& path, const volatile sig_atomic_t* stop,
                      std::string& error)
{
    const std::string list = concat_list(parts, fps);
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
    video_ffmpeg f;
    if (!video_ffmpeg_spawn(f, join_args(e, fps, absolute, out.temp_path), -1, error)) {
        video_output_abandon(out);
        return false;
    }
    const int status = video_ffmpeg_wait(f, stop);
    if (status != 0) {
        error = status < 0 ? "interrupted" : video_ffmpeg_failure("ffmpeg failed to join the parts", status, f.log);
        video_output_abandon(out);
        return false;
    }
    return video_output_commit(out, error);
}
