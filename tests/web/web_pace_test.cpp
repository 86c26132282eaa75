// web_pace_test.cpp -- the page's pace against a made-up clock: deadlines on the reference timeline,
// late frames caught up without drift, and a fresh start after the page was away.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "web_pace.h"

namespace {

constexpr double period_ms = 1000.0 / 70;

// The back-end's loop reduced to its clock: each present sleeps to its deadline (or not at all when
// it is late), then the frame's drawing takes draw_ms; stall_ms is added once, before present stall_at.
struct run {
    web_pace pace;
    double now = 1000;
    std::vector<double> shown;
    std::vector<std::int64_t> ticks;

    void presents(int count, double draw_ms, int stall_at = -1, double stall_ms = 0)
    {
        for (int i = 0; i < count; ++i) {
            if (i == stall_at)
                now += stall_ms;
            ticks.push_back(vid_timeline_present(pace.timeline, 1));
            const double deadline = web_pace_deadline(pace, ticks.back(), now);
            now = std::max(now, deadline);
            shown.push_back(now);
            now += draw_ms;
        }
    }
};

TEST(WebPace, DeadlinesAreTheTimelineOnTheClock)
{
    web_pace pace;
    web_pace_start(pace, 500);
    const std::int64_t first = vid_timeline_present(pace.timeline, 1);
    EXPECT_DOUBLE_EQ(web_pace_deadline(pace, first, 500), 500 + vid_ticks_to_ms(first));
    const std::int64_t wait_end = vid_timeline_wait(pace.timeline, 40);
    EXPECT_DOUBLE_EQ(web_pace_deadline(pace, wait_end, 510), 500 + vid_ticks_to_ms(first) + 40);
    // The present after the wait is on the third retrace after the first; the clock is late, not
    // far enough to start again.
    const std::int64_t after = vid_timeline_present(pace.timeline, 1);
    EXPECT_DOUBLE_EQ(web_pace_deadline(pace, after, 560), 500 + vid_ticks_to_ms(first) + 3 * period_ms);
    EXPECT_DOUBLE_EQ(pace.origin_ms, 500);
}

TEST(WebPace, LateFramesAreCaughtUpWithoutDrift)
{
    // Stalls up to the limit are caught up: the frames after them land on their own retraces again.
    for (const double stall : {20.0, 100.0, web_resync_ms - 1}) {
        run r;
        web_pace_start(r.pace, r.now);
        r.presents(200, 1, 50, stall);
        EXPECT_DOUBLE_EQ(r.pace.origin_ms, 1000) << "stall " << stall;
        EXPECT_GT(r.shown[50], 1000 + vid_ticks_to_ms(r.ticks[50])) << "stall " << stall;
        EXPECT_DOUBLE_EQ(r.shown.back(), 1000 + vid_ticks_to_ms(r.ticks.back())) << "stall " << stall;
    }
}

TEST(WebPace, StartsAgainAfterThePageWasAway)
{
    run r;
    web_pace_start(r.pace, r.now);
    r.presents(100, 1, 50, 3000);
    // The frame after the gap is shown at once, and the rest keep one period apart from there, so
    // that none is rushed through.
    const double back = 1000 + vid_ticks_to_ms(r.ticks[49]) + 1 + 3000;
    EXPECT_DOUBLE_EQ(r.shown[50], back);
    for (std::size_t i = 51; i < r.shown.size(); ++i)
        EXPECT_NEAR(r.shown[i] - r.shown[i - 1], period_ms, 1e-9) << "present " << i;
    EXPECT_DOUBLE_EQ(r.pace.origin_ms, back - vid_ticks_to_ms(r.ticks[50]));
}

}  // namespace
