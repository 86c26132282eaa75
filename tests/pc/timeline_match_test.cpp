// timeline_match_test.cpp -- the reference timeline is what tribute-dos's display gives: the demo's
// scenes, run on the default simulated PC in virtual time, start where the timeline puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "pc.h"
#include "pc_clock.h"
#include "pc_state.h"
#include "reference_timeline.h"
#include "vid_timeline.h"

namespace {

// The timeline leaves palette writes no time; the simulated PC charges each DAC write its port
// accesses (8 us), so where writes came after the last present the machine runs that much behind.
// Elsewhere the two agree within the microseconds of the retrace poll and the bank switches.
// DAC writes since the last present, at the start of each scene of reference_scenes.
const std::uint32_t unpaced_writes[] = {0, 15, 0, 0, 0, 64, 0, 0, 63 * 16};
static_assert(std::size(unpaced_writes) == std::size(reference_scenes));

constexpr double agree_us = 20;
constexpr double us_per_dac_write = 8;

// In a child, so that the machine and the demo start as the program loads them; prints every scene
// start that is off and exits 1 if one was.
void compare_scene_starts()
{
    pc_options o;
    std::string error;
    if (!pc_power_on(o, error))
        std::exit(100);
    int off = 0;
    std::uint64_t mode_set = 0;
    for (std::size_t k = 0; k < std::size(reference_scenes); ++k) {
        const reference_scene& s = reference_scenes[k];
        if (k == 1)
            mode_set = pc.display.timing.origin_ns;
        const double machine_us = double(pc_now() - mode_set) / 1000.0;
        const double reference_us = vid_ticks_to_ms(s.start[0]) * 1000.0;
        const double behind = machine_us - reference_us;
        if (behind < -agree_us || behind > agree_us + us_per_dac_write * unpaced_writes[k]) {
            std::fprintf(stderr, "%s starts at %.1f us on the machine, %.1f us on the timeline\n", s.name, machine_us,
                         reference_us);
            off = 1;
        }
        s.run();
    }
    std::fflush(stdout);
    pc_power_off();
    std::exit(off);
}

TEST(DemoOnPc, ScenesStartWhereTheReferenceTimelinePutsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(compare_scene_starts(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
