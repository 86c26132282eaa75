// video_frames.h -- the output's frames on the reference timeline: which instant each one shows, clip
// after clip at a fixed rate, and the screen (indices and palette) they are taken from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video_convert.h"
#include "vid_timeline.h"

// A stretch of the run on the reference timeline, in ticks, start included, end not.
struct video_clip {
    std::int64_t start, end;
};

// Reads "START-END" in seconds (decimals allowed, at most nine digits either side of the point), or
// several joined by commas, in order and apart; false with a message otherwise (an empty text too).
bool video_parse_clips(const std::string& text, std::vector<video_clip>& clips, std::string& error);
// Cuts the clips at the run's length; false with a message when one starts at or after it or ends
// after it (by more than the millisecond the scene list rounds it to).
bool video_fit_clips(std::vector<video_clip>& clips, std::int64_t length, std::string& error);

// Frames of a clip at fps: one at its start and every 1/fps s after, while before its end.
std::int64_t video_clip_frames(const video_clip& c, int fps);

// Where the output has got to.
struct video_frames {
    int fps = 70;
    std::vector<video_clip> clips;
    std::size_t clip = 0;          // the clip of the next frame
    std::int64_t in_clip = 0;      // its number within the clip
    std::int64_t done = 0;         // frames taken so far
    std::int64_t total = 0;        // frames of all clips
};

// Starts at the first frame of the first clip.
void video_frames_start(video_frames& f, int fps, const std::vector<video_clip>& clips);
// True while a frame is left whose instant lies before ticks: it shows the screen as it stood before
// whatever happens at ticks.
bool video_frames_due_before(const video_frames& f, std::int64_t ticks);
// True while any frame is left.
bool video_frames_left(const video_frames& f);
// The next frame's instant in ticks (rounded down), for reports.
std::int64_t video_frames_instant(const video_frames& f);
// Moves on to the next frame.
void video_frames_step(video_frames& f);

// What is on screen: the last frame shown and the palette in force, 8-bit components.
struct video_screen {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;   // width x height, rows of width bytes
    video_palette palette{};
    bool changed = true;                 // since it was last converted
    // Versions, so that a frame buffer still holding some rows as they are needs only the others:
    // a row's version is the later of its own last change and the palette's.
    std::uint32_t version = 1;
    std::vector<std::uint32_t> row_version;
    std::uint32_t palette_version = 1;
    video_tables tables{};
    bool tables_stale = true;
};

// A screen of width x height, black.
void video_screen_start(video_screen& s, int width, int height);
// Takes a new frame (rows of row_bytes); changed only when it differs.
void video_screen_frame(video_screen& s, const std::uint8_t* frame, std::size_t row_bytes);
// Takes a new frame as wholly changed, without comparing it (for frames no buffer will keep).
void video_screen_replace(video_screen& s, const std::uint8_t* frame, std::size_t row_bytes);
// One palette entry in 8-bit units; changed only when it differs.
void video_screen_colour(video_screen& s, std::uint8_t index, const video_rgb& c);
// Brings a frame buffer up to the screen: held is the version of each row the buffer holds (empty for a
// new buffer); only rows whose version differs are converted.
void video_screen_convert(video_screen& s, std::vector<std::uint32_t>& held, int scale, video_layout layout,
                          std::uint8_t* out);
