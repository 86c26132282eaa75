// web_pace.h -- when the page's presents and waits happen: the reference timeline laid on the page's clock.
#pragma once

#include <cstdint>

#include "vid_timeline.h"

// Further behind than this, the page was stalled (the machine was busy, or a visible page's script
// held the browser): the pace starts again from the moment it is back, rather than racing through
// the frames it missed. A hidden page is paused instead, so it never falls behind by being hidden.
constexpr double web_resync_ms = 250;

// The run's timeline, the page's clock reading (performance.now, in ms) at its tick 0, and whether
// the demo's clock is stopped (paused by the viewer or by the page being hidden), since paused_at_ms.
struct web_pace {
    double origin_ms = 0;
    vid_timeline timeline;
    bool paused = false;
    double paused_at_ms = 0;
};

// Starts the timeline at tick 0 at the clock reading now_ms, running.
void web_pace_start(web_pace& pace, double now_ms);
// The clock reading at which the tick falls. A tick less than web_resync_ms in the past keeps its
// time, so that the frames after a late one catch it up; one further behind moves the origin on so
// that it falls at now_ms, and the ticks after it keep their spacing from there. While paused no tick
// is due: the answer is +infinity and the origin stays.
double web_pace_deadline(web_pace& pace, std::int64_t ticks, double now_ms);
// Stops the demo's clock at now_ms; a pace already paused keeps the moment it stopped.
void web_pace_pause(web_pace& pace, double now_ms);
// Starts the clock again at now_ms: the origin moves on by the time it stood, so that every tick
// still to come falls as far after the resume as it was after the pause, and none counts as late.
// Returns the time it stood (0 when it was running).
double web_pace_resume(web_pace& pace, double now_ms);
