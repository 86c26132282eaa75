// timeline_test.cpp -- the reference timeline: its two steps, and where every scene of the demo starts
// and ends on it, run on the memory back-end in virtual time.
#include <gtest/gtest.h>

#include "demo.h"
#include "memory_backend.h"
#include "reference_timeline.h"
#include "vid_timeline.h"

namespace {

TEST(Timeline, PresentsGoToTheNextRetraceStrictlyAfterNow)
{
    struct step_case {
        std::int64_t now;
        int wait;
        std::int64_t shown;
    };
    const step_case cases[] = {
        {0, 1, vid_first_retrace},                                  // the first retrace after the mode set
        {vid_first_retrace - 1, 1, vid_first_retrace},
        {vid_first_retrace, 1, vid_first_retrace + 1000},           // made at a retrace's start: the next one
        {vid_first_retrace + 1, 1, vid_first_retrace + 1000},
        {vid_first_retrace + 999, 1, vid_first_retrace + 1000},
        {70 * 55 + vid_first_retrace, 1, vid_first_retrace + 4000}, // 55 ms after a retrace: 3.85 periods
        {500, 0, 500},                                              // no wait: at once
    };
    for (const step_case& c : cases) {
        vid_timeline t{c.now};
        EXPECT_EQ(vid_timeline_present(t, c.wait), c.shown) << "now " << c.now << " wait " << c.wait;
        EXPECT_EQ(t.now, c.shown);
    }
    vid_timeline t{};
    EXPECT_EQ(vid_timeline_wait(t, 40), 2800);
    EXPECT_EQ(vid_timeline_wait(t, 0), 2800);
    EXPECT_EQ(vid_ticks_per_retrace, 1000);
    EXPECT_DOUBLE_EQ(vid_ticks_to_ms(vid_first_retrace), 955.0 / 70.0);
}

TEST(Timeline, EveryScenesStartAndEndAndTheWholeRun)
{
    mem_reset();
    const int form = vid_build.palette_column;
    testing::internal::CaptureStdout();
    for (const reference_scene& s : reference_scenes) {
        const std::size_t first = mem.presents.size();
        EXPECT_EQ(mem.timeline.now, s.start[form]) << s.name;
        s.run();
        EXPECT_EQ(mem.presents.size() - first, s.presents) << s.name;
        std::printf("%-16s %10.4f to %10.4f s\n", s.name, vid_ticks_to_seconds(s.start[form]),
                    vid_ticks_to_seconds(mem.timeline.now));
    }
    const std::string table = testing::internal::GetCapturedStdout();
    std::fputs(table.c_str(), stderr);
    // The whole run: from the mode set to the shutdown after the closing fade, about 87 s.
    EXPECT_EQ(mem.timeline.now, std::end(reference_scenes)[-1].start[form]);
    EXPECT_EQ(mem.timeline.now, form == 1 ? 6092155 : 6093155);

    // Every present waits for a retrace strictly after what came before it; every wait and palette
    // write happens where the timeline stood.
    std::int64_t before = 0;
    std::size_t p = 0, w = 0, c = 0;
    std::int64_t now = 0;
    for (mem_kind k : mem.events) {
        if (k == mem_kind::present) {
            const mem_present& r = mem.presents[p++];
            ASSERT_EQ(r.wait, 1);
            ASSERT_GT(r.ticks, before) << "present " << r.index;
            ASSERT_EQ((r.ticks - vid_first_retrace) % vid_ticks_per_retrace, 0) << "present " << r.index;
            ASSERT_LE(r.ticks - before, vid_ticks_per_retrace) << "present " << r.index;
            now = r.ticks;
        } else if (k == mem_kind::wait) {
            ASSERT_EQ(mem.waits[w].ticks, now) << "wait " << w;
            now += std::int64_t(mem.waits[w++].ms) * vid_ticks_per_ms;
        } else {
            ASSERT_EQ(mem.palette_writes[c++].ticks, now) << "palette write " << c;
        }
        before = now;
    }
    EXPECT_EQ(now, mem.timeline.now);
}

}  // namespace
