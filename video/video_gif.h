// video_gif.h -- the export as a GIF written with giflib: each frame the rectangle that changed, in the
// colours it shows, held back until the next change tells its length in hundredths of a second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video_convert.h"
#include "video_frames.h"
#include "video_output.h"

struct GifFileType;

// Whether a GIF can show frames at fps exactly: every frame's start a whole number of hundredths
// (fps divides 100) and no frame shorter than 2 hundredths, which players stretch to 10.
bool video_gif_fps_holds(int fps);
// The rates it can, for messages: "1, 2, 4, 5, 10, 20, 25 or 50".
std::string video_gif_fps_values();

// The frame written last, or waiting for its length, as the rectangle of the screen it covers.
struct video_gif_frame_record {
    int left = 0, top = 0, width = 0, height = 0;   // in source pixels
    std::vector<std::uint8_t> codes;                 // width x height, into colours (or the global table)
    std::vector<video_rgb> colours;                  // the local colour table; empty: the global one
    std::int64_t first = 0;                          // the number of the first output frame it shows
};

struct video_gif {
    GifFileType* file = nullptr;
    int fd = -1;
    video_output output;                 // the temporary file, removed unless finished
    int width = 0, height = 0, scale = 1, fps = 50;
    bool started = false;                // the screen's description is written
    video_palette global{};
    // The screen as the frames so far leave it.
    std::vector<std::uint8_t> shown;
    video_palette shown_palette{};
    bool pending = false;
    video_gif_frame_record frame;
    std::int64_t frames = 0;             // output frames taken
    std::uint64_t written = 0;           // bytes in the file
    std::string write_error;             // the first failed write
    std::vector<std::uint8_t> line;      // one scaled row of codes
};

// Claims a temporary file beside path (as ffmpeg's outputs do) for a GIF of width x height source pixels scaled by scale at
// fps (one video_gif_fps_holds takes); false with a message when it cannot be created.
bool video_gif_start(video_gif& g, const std::string& path, int width, int height, int scale, int fps,
                     std::string& error);
// Takes the next output frame, the screen as it stands; false with a message when writing fails.
bool video_gif_frame(video_gif& g, const video_screen& s, std::string& error);
// Writes the last frame and the end, and renames the file to its name; false with a message (and
// nothing left under either name) when it cannot.
bool video_gif_finish(video_gif& g, std::string& error);
// Removes what was written (after a failure or an interruption).
void video_gif_abandon(video_gif& g);
