// vid_timeline.cpp -- the reference timeline's two steps: a present at the next retrace, a wait of so many ms.
#include "vid_timeline.h"

std::int64_t vid_timeline_present(vid_timeline& t, int wait)
{
    if (wait == 0)
        return t.now;
    if (t.now < vid_first_retrace)
        t.now = vid_first_retrace;
    else
        t.now = vid_first_retrace + ((t.now - vid_first_retrace) / vid_ticks_per_retrace + 1) * vid_ticks_per_retrace;
    return t.now;
}

std::int64_t vid_timeline_wait(vid_timeline& t, std::uint32_t ms)
{
    t.now += std::int64_t(ms) * vid_ticks_per_ms;
    return t.now;
}
