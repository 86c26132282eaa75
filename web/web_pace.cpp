// web_pace.cpp -- the reference timeline on the page's clock, started again after the page was away.
#include "web_pace.h"

void web_pace_start(web_pace& pace, double now_ms)
{
    pace.origin_ms = now_ms;
    pace.timeline = vid_timeline{};
}

double web_pace_deadline(web_pace& pace, std::int64_t ticks, double now_ms)
{
    const double deadline = pace.origin_ms + vid_ticks_to_ms(ticks);
    if (now_ms - deadline <= web_resync_ms)
        return deadline;
    pace.origin_ms += now_ms - deadline;
    return now_ms;
}
