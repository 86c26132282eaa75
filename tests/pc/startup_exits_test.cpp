// startup_exits_test.cpp -- gfx_init on every profile: the display comes up, or the process ends with 255
// or 254 after its exact message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx.h"
#include "pc.h"

namespace {

struct startup_failure {
    const char* profile;
    int status;
    const char* output;
};

const char no_display[] = "VESA NOT DETECTED!!!\n\n";
const startup_failure failures[] = {
    {"no_info", 255, no_display},
    {"bad_signature", 255, no_display},
    {"no_table_memory", 255, no_display},
    {"mode_info_fails", 254, "error=3 cannot set mode\n"},   // 103h's row takes 102h's 4-bit depth
    {"set_mode_fails", 254, "error=3 cannot set mode\n"},
    {"no_frame_memory", 254, "error=4 cannot set mode\n"},
    {"granularity0", 254, "error=3 cannot set mode\n"},
    {"no800x600", 254, "error=3 cannot set mode\n"},
    {"list_null", 254, "error=3 cannot set mode\n"},
    {"list_empty", 254, "error=3 cannot set mode\n"},
    {"runaway", 254, "error=3 cannot set mode\n"},
};

// In the child: gfx_init's standard output goes where the death test reads (standard error).
void start_up_on(const std::string& profile)
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::string error;
    if (!pc_power_on_profile(profile, {}, error))
        std::exit(100);
    gfx_init();
    // Up: the preset mode on the display, the back buffer cleared.
    const bool up = pc.display.graphics && pc.display.width == 800 && back_buffer != nullptr && back_buffer[0] == 0 &&
                    current_font.glyph_height == 16;
    std::exit(up ? 0 : 101);
}

class GfxInitOn : public ::testing::TestWithParam<std::string> {};

TEST_P(GfxInitOn, ComesUpOrExitsWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = 0;
    std::string output;
    for (const startup_failure& f : failures)
        if (GetParam() == f.profile) {
            status = f.status;
            output = f.output;
        }
    EXPECT_EXIT(start_up_on(GetParam()), ::testing::ExitedWithCode(status), ::testing::Eq(output));
}

std::vector<std::string> profile_names()
{
    std::vector<std::string> names;
    for (const pc_profile& p : pc_profiles())
        names.push_back(p.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Profiles, GfxInitOn, ::testing::ValuesIn(profile_names()),
                         [](const auto& p) { return p.param; });

}  // namespace
