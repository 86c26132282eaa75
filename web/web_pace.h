// web_pace.h -- when the page's presents and waits happen: the reference timeline laid on the page's clock.
#pragma once

#include <cstdint>

#include "vid_timeline.h"

// Further behind than this, the page was hidden (the browser then runs its timers once a second at
// most) or the machine stalled: the pace starts again from the moment it is back, rather than racing
// through the frames it missed.
constexpr double web_resync_ms = 250;

// The run's timeline and the page's clock reading (performance.now, in ms) at its tick 0.
struct web_pace {
    double origin_ms = 0;
    vid_timeline timeline;
};

// Starts the timeline at tick 0 at the clock reading now_ms.
void web_pace_start(web_pace& pace, double now_ms);
// The clock reading at which the tick falls. A tick less than web_resync_ms in the past keeps its
// time, so that the frames after a late one catch it up; one further behind moves the origin on so
// that it falls at now_ms, and the ticks after it keep their spacing from there.
double web_pace_deadline(web_pace& pace, std::int64_t ticks, double now_ms);
