// video_progress.h -- the export's progress on standard error: a bar when it is a terminal, nothing
// otherwise, and a one-line summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct video_progress {
    bool terminal = false;
    std::int64_t total = 0;
    std::chrono::steady_clock::time_point start, last_drawn;
    bool drawn = false;
};

// Starts the clock; a bar is drawn only when standard error is a terminal.
void video_progress_start(video_progress& p, std::int64_t total);
// Redraws the bar (at most ten times a second) to the terminal's width as it is now: frames done of
// total, elapsed, time left, the scene.
void video_progress_update(video_progress& p, std::int64_t done, const char* scene);
// The bar's line for a terminal of columns: never longer than columns - 1; the scene is left out
// where it does not fit, the bar shrinks to the room left (and goes below ten marks).
std::string video_progress_line(std::int64_t done, std::int64_t total, double elapsed, const char* scene, int columns);
// Removes the bar.
void video_progress_clear(video_progress& p);
// Seconds since the start.
double video_progress_seconds(const video_progress& p);
// "0:07" or "1:02:03".
std::string video_clock_text(double seconds);
// "12.3 MB", "456 kB", "789 B".
std::string video_size_text(std::uint64_t bytes);
