// vid_timeline.h -- the reference timeline: when each present and wait of the demo happens on
// tribute-dos's display, the pace every build without a real retrace follows.
#pragma once

#include <cstdint>

// The display of the preset 800 x 600 x 8 mode retraces at 70 Hz. Time on the timeline counts in
// ticks of 1/70000 s, so that both a retrace period and a millisecond are whole numbers of ticks.
constexpr std::int64_t vid_ticks_per_second = 70000;
constexpr std::int64_t vid_ticks_per_ms = vid_ticks_per_second / 1000;
constexpr std::int64_t vid_retrace_hz = 70;
constexpr std::int64_t vid_ticks_per_retrace = vid_ticks_per_second / vid_retrace_hz;
static_assert(vid_ticks_per_ms * 1000 == vid_ticks_per_second);
static_assert(vid_ticks_per_retrace * vid_retrace_hz == vid_ticks_per_second);

// The frame of the preset mode starts when the mode is set and has 638 lines, the retrace starting
// at line 609 (the S3-style controller tribute-dos runs on, as the simulated PC models it): the first
// retrace starts 609/638 of a period after the mode set, 954.5 ticks, taken to the nearest tick.
constexpr std::int64_t vid_first_retrace = 955;
static_assert(vid_first_retrace < vid_ticks_per_retrace);

// A run's place on the timeline: ticks since the mode was set. A vertical retrace starts at
// vid_first_retrace and every period after it; drawing and palette writes take no time.
struct vid_timeline {
    std::int64_t now = 0;
};

// A present: with a non-zero wait it is shown at the start of the first retrace strictly after now
// (a present made at a retrace's start waits for the next one), without a wait at once. Moves now
// there and returns it.
std::int64_t vid_timeline_present(vid_timeline& t, int wait);
// A wait of ms milliseconds from now; moves now to its end and returns it.
std::int64_t vid_timeline_wait(vid_timeline& t, std::uint32_t ms);

// Ticks in milliseconds and seconds, for reports.
constexpr double vid_ticks_to_ms(std::int64_t ticks) { return double(ticks) / double(vid_ticks_per_ms); }
constexpr double vid_ticks_to_seconds(std::int64_t ticks) { return double(ticks) / double(vid_ticks_per_second); }
