// video_export.h -- one export from tribute-video's options to its file: the encoding and the run laid
// out, the frames of a window taken from the screen at their instants and sent to one encoder (the GIF
// writer, the raw file), or cut into parts encoded at once and joined; and the line that sums it up.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video_encoder.h"
#include "video_frames.h"
#include "video_gif.h"
#include "video_parts.h"
#include "video_progress.h"
#include "video_sources.h"

// The exit statuses the steps return besides 0 and 128 + the number of the signal that stopped them.
constexpr int video_status_failed = 1, video_status_usage = 2;

// What tribute-video's command line asks for.
struct video_options {
    bool dos = false;
    int scale = 2;
    int fps = 70;
    bool fps_given = false;
    int jobs = 0;           // encoders at once; 0: as many as the processors allow
    bool lossless = false;
    bool raw = false;       // the raw frames themselves, for measurements
    bool stats = false;     // processor time of the exporter and of ffmpeg
    bool scenes = false;    // list the scenes' starts and stop
    bool clipped = false;   // --clip was given
    std::string clip;
    std::string out;
};

// The demo in tribute-sdl's form, which the program links (video_sdl.cpp) and a test stands in for: its
// plan (the run's length, where each scene starts), and its run, telling a sink every present and
// palette write.
struct video_demo {
    std::function<video_plan()> plan;
    std::function<std::int64_t(const video_sink&)> run;
};

// The export in progress: the frames still to take, the screen they show, where they go.
struct video_export {
    video_options opt;
    video_demo demo;
    std::string pc_program;                // tribute-pc, which makes the dos form's recording
    int width = 0, height = 0;             // the source's frames, before scaling
    const volatile sig_atomic_t* stop = nullptr;   // set by a stopping signal: every step gives up
    video_encoding encoding;
    video_layout layout = video_layout::yuv420p;
    std::int64_t length = 0;               // the run's, in ticks
    std::vector<std::uint8_t> recording;   // the dos form's
    std::vector<video_clip> clips;
    video_frames frames;
    std::int64_t first = 0, last = 0;      // the window of frames this process encodes: [first, last)
    video_part_progress* shared = nullptr; // where a part's encoder tells the frames it has done
    // Called in a part's process (shared set) from inside the source's run, once the window's last frame
    // is sent: the process finishes its part and ends there (video_export_encode's parts).
    std::function<void(video_export&)> part_done;
    video_screen screen;
    video_encoder encoder;
    bool to_gif = false;                   // written by video_gif, not ffmpeg
    video_gif gif;
    video_progress progress;
    std::vector<std::vector<std::uint32_t>> held;   // the row versions each frame buffer holds
    std::int64_t conversions = 0;
    std::vector<video_scene_start> scenes;
    const char* scene = "";
    bool failed = false;
    std::string error;
    std::chrono::steady_clock::time_point started;
    double exporter_seconds = 0, ffmpeg_seconds = 0;
    int jobs = 1;                          // encoders the frames are cut for
    video_parts_plan parts;                // their cuts, when more than one
    int jobs_used = 1;
    std::size_t buffers = 0;
};

// Everything the run is not needed for: the output's encoding, the GIF's rate, the clips read, ffmpeg
// found. 0 to go on; otherwise the exit status with a message (video_status_usage: the arguments).
int video_export_choose(video_export& x, std::string& error);
// The run laid out (the dos form's recording made by x.pc_program), the clips fitted to it and the
// window set to all their frames; 0 to go on, otherwise the exit status with a message.
int video_export_lay_out(video_export& x, std::string& error);
// The encoders the frames are cut for and the threads each gets; fewer at once where the memory
// available does not hold them, which a --jobs given is told of: the line that says so, or empty.
std::string video_export_plan(video_export& x);
// The export itself: the window into the output through one encoder, or the parts encoded at once and
// joined; 0, or the exit status with a message (nothing left under the output's name).
int video_export_encode(video_export& x, std::string& error);
// The frames of the window [x.first, x.last) into path: the screen at each frame's instant, the frames
// before the window only counted, those after it not sent. 0, or the exit status with a message.
int video_export_window(video_export& x, const std::string& path, std::string& error);
// The bar removed, and the summary's lines: frames, length, size, time taken; with --stats, the
// processor times too.
std::vector<std::string> video_export_summary(video_export& x);
// The status a failure ends with: 128 + the stopping signal's number, or video_status_failed.
int video_export_stop_status(const video_export& x);
