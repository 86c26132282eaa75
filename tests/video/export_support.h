// export_support.h -- what the export tests share: running tribute-video, decoding its output with
// ffmpeg, and the instants they check.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vid_timeline.h"

// The built programs.
inline std::string video_program() { return TRIBUTE_VIDEO_PROGRAM; }
inline std::string pc_program() { return TRIBUTE_PC_PROGRAM; }

// A word for the shell that stands for text as it is, quotes and spaces in the checkout's path included.
inline std::string quoted(const std::string& text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

inline bool have_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A fresh directory removed with the test.
struct scratch_dir {
    std::string path;
    scratch_dir()
    {
        char name[] = "/tmp/tribute-video-test-XXXXXX";
        path = ::mkdtemp(name);
    }
    // A folder that could not be removed is left in /tmp: nothing a test could do about it.
    ~scratch_dir()
    {
        if (std::system(("rm -rf '" + path + "'").c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
};

// Runs a shell command; its exit status.
inline int run_status(const std::string& command)
{
    const int s = std::system(command.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// A command's standard output.
inline std::string run_output(const std::string& command)
{
    std::string out;
    if (std::FILE* f = ::popen(command.c_str(), "r")) {
        char piece[1 << 16];
        std::size_t n;
        while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
            out.append(piece, n);
        ::pclose(f);
    }
    return out;
}

// The video decoded to rgb24, frame after frame.
inline std::string decoded_rgb(const std::string& path)
{
    return run_output("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -");
}

// An instant as --clip reads it back to the tick: seconds to nine decimals.
inline std::string seconds_text(std::int64_t ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", double(ticks) / double(vid_ticks_per_second));
    return text;
}

// One clip per instant, each one frame long at 70 fps: the video's frame i is instant i.
inline std::string clips_at(const std::vector<std::int64_t>& instants)
{
    std::string clips;
    for (std::int64_t t : instants) {
        if (!clips.empty())
            clips += ",";
        clips += seconds_text(t) + "-" + seconds_text(t + 70);
    }
    return clips;
}

// Where each instant falls in its scene: early in the title cards' fade, the middle of most scenes,
// and in the picture both the reveal and the closing fade. on_retrace: the instant is moved back to the
// start of its retrace, where a present is shown (and must be, at that very instant).
struct scene_moment {
    const char* scene;
    double fraction;
    bool on_retrace = false;
};
inline const std::vector<scene_moment>& scene_moments()
{
    static const std::vector<scene_moment> m = {
        {"title cards", 0.13}, {"flight", 0.5},          {"approach", 0.6},  {"flash and wipes", 0.3},
        {"flash and wipes", 0.8}, {"credits", 0.5},      {"scroller", 0.45}, {"scroller", 0.6, true},
        {"picture", 0.2},      {"picture", 0.21, true}, {"picture", 0.93},
    };
    return m;
}

// The moment's instant in a scene from start to end: a whole millisecond, or a retrace's start.
inline std::int64_t moment_instant(const scene_moment& m, std::int64_t start, std::int64_t end)
{
    const std::int64_t t = start + std::int64_t(double(end - start) * m.fraction);
    return m.on_retrace ? t / vid_ticks_per_retrace * vid_ticks_per_retrace : t / 70 * 70;
}

// The first difference between two rgb24 frames, for the message.
inline std::string first_difference(const std::string& a, const std::string& b, int width)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) {
            const std::size_t p = i / 3;
            return "first difference at (" + std::to_string(p % std::size_t(width)) + ", " +
                   std::to_string(p / std::size_t(width)) + ")";
        }
    return a.size() == b.size() ? "none" : "sizes differ";
}
