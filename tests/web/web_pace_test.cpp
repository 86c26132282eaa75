// web_pace_test.cpp -- the page's pace against a made-up clock: deadlines on the reference timeline,
// late frames caught up without drift, a fresh start after a stall, and pauses that stop the demo's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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

TEST(WebPace, StartsAgainAfterAStall)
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

// The back-end's sleep against a made-up clock and the page's pauses ([start, end) clock readings, in
// order): the page stops the pace at a pause's start and starts it at its end, whenever that falls; the
// sleep wakes at its deadline, holds while paused and sleeps again when the deadline moved on.
struct paused_run {
    web_pace pace;
    double now = 1000;
    std::vector<std::pair<double, double>> pauses;
    std::size_t next = 0;
    std::vector<double> shown;
    std::vector<std::int64_t> ticks;

    // The page's pause and resume calls up to the clock reading t.
    void page_until(double t)
    {
        while (next < pauses.size() && pauses[next].first <= t) {
            web_pace_pause(pace, pauses[next].first);
            if (pauses[next].second > t)
                return;
            web_pace_resume(pace, pauses[next].second);
            ++next;
        }
    }

    void sleep_until(std::int64_t tick)
    {
        for (;;) {
            page_until(now);
            if (pace.paused) {
                now = pauses[next].second;
                continue;
            }
            const double deadline = web_pace_deadline(pace, tick, now);
            now = std::max(now, deadline);
            page_until(now);
            if (!pace.paused && pace.origin_ms + vid_ticks_to_ms(tick) <= now + 1e-9)
                return;
        }
    }

    // count presents (each drawn in draw_ms) with a wait of wait_ms before present wait_at.
    void presents(int count, double draw_ms, int wait_at = -1, std::uint32_t wait_ms = 0)
    {
        for (int i = 0; i < count; ++i) {
            if (i == wait_at)
                sleep_until(vid_timeline_wait(pace.timeline, wait_ms));
            ticks.push_back(vid_timeline_present(pace.timeline, 1));
            sleep_until(ticks.back());
            shown.push_back(now);
            now += draw_ms;
        }
    }
};

TEST(WebPace, APauseStopsTheClockAndEveryLaterTickKeepsItsPlace)
{
    // A pause of 3 s at the clock reading `at`: in the middle of the frames, within the 2 s wait before
    // present 100, in the middle of one frame's sleep, and one shorter than a frame.
    struct pause_case {
        const char* what;
        double at;
        double length;
    };
    const double wait_start = 1000 + vid_ticks_to_ms(vid_first_retrace + 99 * vid_ticks_per_retrace);
    const pause_case cases[] = {
        {"between frames", 1000 + 50 * period_ms + 0.5, 3000},
        {"in a long wait", wait_start + 700, 3000},
        {"longer than the resync limit, mid-frame", 1000 + 150 * period_ms + 7, 4 * web_resync_ms},
        {"shorter than a frame", 1000 + 160 * period_ms + 3, 5},
    };
    paused_run reference;
    web_pace_start(reference.pace, reference.now);
    reference.presents(200, 1, 100, 2000);
    for (const pause_case& c : cases) {
        paused_run r;
        r.pauses = {{c.at, c.at + c.length}};
        web_pace_start(r.pace, r.now);
        r.presents(200, 1, 100, 2000);
        ASSERT_EQ(r.shown.size(), reference.shown.size());
        EXPECT_EQ(r.next, 1u) << c.what;
        EXPECT_FALSE(r.pace.paused) << c.what;
        for (std::size_t i = 0; i < r.shown.size(); ++i) {
            // Nothing is shown while paused; what was due before the pause keeps its time, and
            // everything after it comes exactly the pause's length later.
            EXPECT_FALSE(r.shown[i] > c.at && r.shown[i] < c.at + c.length) << c.what << ", present " << i;
            const double expected = reference.shown[i] + (reference.shown[i] > c.at ? c.length : 0);
            EXPECT_NEAR(r.shown[i], expected, 1e-9) << c.what << ", present " << i;
        }
        EXPECT_DOUBLE_EQ(r.pace.origin_ms, 1000 + c.length) << c.what;
    }
}

TEST(WebPace, PausingIsHeldOnceAndNothingIsDueMeanwhile)
{
    web_pace pace;
    web_pace_start(pace, 0);
    EXPECT_EQ(web_pace_resume(pace, 100), 0) << "resuming a running pace";
    EXPECT_DOUBLE_EQ(pace.origin_ms, 0);
    web_pace_pause(pace, 200);
    web_pace_pause(pace, 900);  // the page hidden while already paused by its viewer
    EXPECT_TRUE(std::isinf(web_pace_deadline(pace, 70, 5000)));
    EXPECT_DOUBLE_EQ(pace.origin_ms, 0) << "a paused pace does not start again however long it stands";
    EXPECT_DOUBLE_EQ(web_pace_resume(pace, 1200), 1000);
    EXPECT_DOUBLE_EQ(web_pace_deadline(pace, 70, 1200), 1001);
    // A clock read before the pause's own reading stands for no time.
    web_pace_pause(pace, 2000);
    EXPECT_EQ(web_pace_resume(pace, 1990), 0);
    EXPECT_DOUBLE_EQ(pace.origin_ms, 1000);
    // A fresh start runs.
    web_pace_pause(pace, 3000);
    web_pace_start(pace, 4000);
    EXPECT_FALSE(pace.paused);
    EXPECT_DOUBLE_EQ(web_pace_deadline(pace, 0, 4000), 4000);
}

TEST(WebPace, AStallAfterAPauseStillStartsAgain)
{
    paused_run r;
    r.pauses = {{1000 + 20 * period_ms + 1, 1000 + 20 * period_ms + 3001}};
    web_pace_start(r.pace, r.now);
    r.presents(50, 1);
    const double origin = r.pace.origin_ms;
    // Visible but stalled: the same run goes on after a 1 s stall, started again from there.
    r.now += 1000;
    r.presents(10, 1);
    EXPECT_NEAR(r.pace.origin_ms - origin, 1000 - period_ms + 1, 1e-9);
    for (std::size_t i = 51; i < r.shown.size(); ++i)
        EXPECT_NEAR(r.shown[i] - r.shown[i - 1], period_ms, 1e-9) << "present " << i;
}

}  // namespace
