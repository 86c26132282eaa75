// whole_run_test.cpp -- the whole demo from its entry on the memory back-end, in virtual time: what each scene
// presents, writes to the palette and waits, in the scene order, and that nothing follows the shutdown.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"
#include "memory_backend.h"

namespace {

struct scene_counts {
    const char* name;
    std::size_t presents, palette_writes, waits;
    std::uint64_t wait_ms;
};

// Start-up and cards: the start palette and three fades of 128 steps, each card 129 waits.
// Flight: 299 frames of 55 ms and the 2000 ms hold. Approach: 252 frames of 30 ms.
// Flash and wipes: 128 + 1 + 48 + 70 presents; 63 writes of entry 0, 128 of entry 16, 7 ridge steps,
// 64 steps of the dot; waits 500, 64 x 15, 2100. Credits: two writes and a fade; presents the clear,
// the page and the final clear. Scroller: 15 blue entries, 1991 frames, no waits.
// Picture: the ramp and 63 levels of 16 entries; 120 blocks; waits 2500 and 63 x 20.
const scene_counts scenes[] = {
    {"start-up and title cards", 6, 15 + 3 * 128, 3 * 129, 11128},
    {"flight", 299, 0, 300, 299 * 55 + 2000},
    {"approach", 252, 0, 252, 252 * 30},
    {"flash and wipes", 247, 262, 66, 3560},
    {"credits", 3, 130, 129, 4920},
    {"scroller", 1991, 15, 0, 0},
    {"picture", 120, 16 + 63 * 16, 64, 2500 + 63 * 20},
};

class WholeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mem_reset();
        testing::internal::CaptureStdout();
        status = demo_main();
        out = new std::string(testing::internal::GetCapturedStdout());
    }
    static void TearDownTestSuite() { delete out; }
    static int status;
    static std::string* out;
};
int WholeRun::status = -1;
std::string* WholeRun::out = nullptr;

TEST_F(WholeRun, EachSceneInOrderPresentsWritesAndWaitsItsShare)
{
    std::size_t event = 0, wait = 0;
    for (const scene_counts& s : scenes) {
        std::size_t p = 0, c = 0, w = 0;
        std::uint64_t ms = 0;
        // Take events while the scene still has some of that kind to come.
        while (event < mem.events.size()) {
            const mem_kind k = mem.events[event];
            if (k == mem_kind::present && p == s.presents)
                break;
            if (k == mem_kind::palette_write && c == s.palette_writes)
                break;
            if (k == mem_kind::wait && w == s.waits)
                break;
            if (k == mem_kind::present)
                ++p;
            else if (k == mem_kind::palette_write)
                ++c;
            else {
                ++w;
                ms += mem.waits[wait++].ms;
            }
            ++event;
        }
        EXPECT_EQ(p, s.presents) << s.name;
        EXPECT_EQ(c, s.palette_writes) << s.name;
        EXPECT_EQ(w, s.waits) << s.name;
        EXPECT_EQ(ms, s.wait_ms) << s.name;
    }
    EXPECT_EQ(event, mem.events.size());
}

TEST_F(WholeRun, TotalsAndTheEnd)
{
    EXPECT_EQ(mem.presents.size(), 2918u);
    EXPECT_EQ(mem.palette_writes.size(), 1830u);
    EXPECT_EQ(mem.waits.size(), 1198u);
    // 11128 + 18445 + 7560 + 3560 + 4920 + 3760 ms of fixed waits.
    EXPECT_EQ(mem_total_wait_ms(), 49373u);
    EXPECT_EQ(mem.now_ms, 49373u);
    EXPECT_EQ(mem.shutdown_calls, 1);
    EXPECT_EQ(mem.calls_after_shutdown, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*out,
              "This was a PC-version for debugging [Kestr->TK]\n"
              "First presented on Drevon 2005 demoparty in Czech Republic.\n");
    // The last present completes the picture in the grey ramp; then the palette alone fades it next to black.
    const bool sdl = vid_build.palette_column == 1;
    const mem_present& last = mem.presents.back();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(last.palette[std::size_t(i)][0], sdl ? 16 * i : 4 * i);
        EXPECT_EQ(mem.palette[std::size_t(i)][0], sdl ? i / 4 : 0);
    }
    EXPECT_GE(scene.highest_ridge, 30);
    EXPECT_LE(scene.highest_ridge, 220);
}

}  // namespace
