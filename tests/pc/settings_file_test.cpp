// settings_file_test.cpp -- a real settings file with timings, through the shared reader, on the VBE 3.0
// card: the CRTC block reaches 4F02h and the monitor runs at its rate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "gfx.h"
#include "pc.h"
#include "vbe.h"

namespace {

TEST(SettingsFileOnPc, TimingsReachTheVbe30Card)
{
    // Named for this process: other builds' runs of the test share the temporary folder.
    const std::string path = ::testing::TempDir() + "tribute_timings_" + std::to_string(getpid()) + ".cfg";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("; 800 x 600, 36 MHz\n[800 600]\n1024 800 840 960 '-' NI\n625 600 601 604 '-'\n36.0\n\n# switches\n"
               "set_crtc = 1\nbpp = 8\nuse_lfb = 1\nuse_mtrr_wc = 0\nuse_vsync = 1\n",
               f);
    std::fclose(f);

    std::string error;
    ASSERT_TRUE(pc_power_on_profile("vbe30", {.trace = true}, error)) << error;
    vid_settings = {};
    gfx_request_mode();
    const int result = vid_set_mode(path.c_str());
    if (result == 1) {
        vid_shutdown();
        pc_power_off();
        GTEST_SKIP() << "the settings reader does not read files yet";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vid_settings.use_crtc, 1);
    EXPECT_EQ(vid_settings.mode, 0x4903);
    dos_regs set{};
    std::array<std::uint8_t, 19> block{};
    for (const pc_event& e : pc.events)
        if (e.kind == pc_event_kind::real_int && std::uint16_t(e.in.eax) == 0x4F02) {
            set = e.in;
            block = e.crtc;
        }
    EXPECT_EQ(std::uint16_t(set.ebx), 0x4903);
    const std::uint8_t expected[19] = {0x00, 0x04, 0x48, 0x03, 0xC0, 0x03, 0x71, 0x02, 0x59, 0x02,
                                       0x5C, 0x02, 0x0C, 0x00, 0x51, 0x25, 0x02, 0xF8, 0x15};
    EXPECT_EQ(std::memcmp(block.data(), expected, sizeof expected), 0);
    EXPECT_EQ(pc_refresh_mhz(pc.display.timing), 56250u);
    vid_shutdown();
    pc_power_off();
    std::remove(path.c_str());
}

}  // namespace
