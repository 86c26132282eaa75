// web_pace.cpp -- the reference timeline on the page's clock: started again after a stall, stopped
// while paused.
#include "web_pace.h"

#include <algorithm>
#include <limits>

void web_pace_start(web_pace& pace, double now_ms)
{
    pace = web_pace{};
    pace.origin_ms = now_ms;
}

double web_pace_deadline(web_pace& pace, std::int64_t ticks, double now_ms)
{
    if (pace.paused)
        return std::numeric_limits<double>::infinity();
    const double deadline = pace.origin_ms + vid_ticks_to_ms(ticks);
    if (now_ms - deadline <= web_resync_ms)
        return deadline;
    pace.origin_ms += now_ms - deadline;
    return now_ms;
}

void web_pace_pause(web_pace& pace, double now_ms)
{
    if (pace.paused)
        return;
    pace.paused = true;
    pace.paused_at_ms = now_ms;
}

double web_pace_resume(web_pace& pace, double now_ms)
{
    if (!pace.paused)
        return 0;
    // A clock read earlier than the pause (it cannot go back) stands for no time at all.
    const double stood = std::max(0.0, now_ms - pace.paused_at_ms);
    pace.origin_ms += stood;
    pace.paused = false;
    return stood;
}
