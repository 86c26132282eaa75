// helpers_test.cpp -- the library's probes that nothing in the demo calls (Windows, processor), the BIOS
// mode set that shutdown uses, the BIOS fonts, the millisecond wait over int 15h and tribute-dos's build table.
#include <cstring>

#include "pc_clock.h"
#include "vesa_fixture.h"
#include "vga_fonts.h"

namespace {

using VbeHelpers = VesaOnPc;

TEST_F(VbeHelpers, WindowsVersion)
{
    struct windows_case {
        const char* profile;
        std::vector<std::string> environment;
        std::uint16_t version;
    };
    // The variable counts in three spellings and outranks the profile: with SYSTEMROOT even
    // "windows" reports 0x0500 instead of 0x0400. With neither, the answer is 0.
    const windows_case cases[] = {
        {"s3", {}, 0},
        {"s3", {"systemroot"}, 0x0500},
        {"s3", {"SystemRoot"}, 0x0500},
        {"s3", {"SYSTEMROOT"}, 0x0500},
        {"s3", {"SYSTEMroot"}, 0},   // looked up exactly as written
        {"windows", {}, 0x0400},
        {"windows", {"SYSTEMROOT"}, 0x0500},
    };
    for (const windows_case& c : cases) {
        start(c.profile);
        // Assigned after start, so the row's list is what the probe sees, whatever the profile set
        // up.
        pc.profile.environment = c.environment;
        EXPECT_EQ(vid_windows_version(), c.version) << c.profile << " " << c.environment.size();
    }
}

TEST_F(VbeHelpers, ProcessorIdentification)
{
    start("s3");
    EXPECT_EQ(vid_cpuid_present(), 1);
    std::uint32_t signature = 0, features = 0;
    EXPECT_EQ(vid_cpuid_features(signature, features), 1);
    EXPECT_EQ(signature, 0x0543u);
    EXPECT_EQ(features, 0x008001BFu);
    start("cpu386");
    EXPECT_EQ(vid_cpuid_present(), 0);
    // Values the probe would not produce by accident: on a processor without the instruction it
    // must return 0 and leave both outputs as they were.
    signature = features = 77;
    EXPECT_EQ(vid_cpuid_features(signature, features), 0);
    EXPECT_EQ(signature, 77u);
    EXPECT_EQ(features, 77u);
}

TEST_F(VbeHelpers, BiosSetModeIsAh0)
{
    start("s3");
    vbe_bios_set_mode(0x13);
    // Function 0 in AH and the mode in AL make AX 0x0013; exactly one such call may be made.
    EXPECT_EQ(interrupts(0x0013).size(), 1u);
    EXPECT_EQ(vbe_bios_get_mode(), 0x13);
    EXPECT_EQ(pc.display.width, 320);
}

TEST_F(VbeHelpers, FontsComeFromTheBiosFontService)
{
    struct font_case {
        std::uint8_t height, bh;
        const std::uint8_t* table;
        std::size_t size;
    };
    start("s3");
    for (const font_case& c : {font_case{8, 3, vga_font_8x8, sizeof vga_font_8x8},
                               font_case{14, 2, vga_font_8x14, sizeof vga_font_8x14},
                               font_case{16, 6, vga_font_8x16, sizeof vga_font_8x16}}) {
        // Drops the calls of the row before, so the count of one below belongs to this font alone.
        forget_events();
        const vid_font f = vid_select_font(8, c.height);
        const auto calls = interrupts(0x1130);
        ASSERT_EQ(calls.size(), 1u);
        // The shift keeps the upper half of EBX as well, so that half must be zero for the
        // comparison to hold.
        EXPECT_EQ(calls[0].in.ebx >> 8, c.bh);
        EXPECT_EQ(f.glyph_width, 8);
        EXPECT_EQ(f.glyph_height, c.height);
        EXPECT_EQ(f.first_code, 0);
        EXPECT_EQ(f.last_code, 255);
        EXPECT_EQ(std::memcmp(f.glyphs, c.table, c.size), 0) << int(c.height);
    }
    forget_events();
    // No BIOS font has height 12, so no call is made. The height is still reported as asked, and
    // glyphs must point at readable zero bytes, not be null.
    const vid_font odd = vid_select_font(8, 12);
    EXPECT_TRUE(interrupts().empty());
    EXPECT_EQ(odd.glyph_height, 12);
    EXPECT_EQ(odd.glyphs[100], 0);
}

TEST_F(VbeHelpers, DelayIsBiosWaitsOfAtMost4000Ms)
{
    struct delay_case {
        std::uint32_t ms;
        std::vector<std::uint32_t> waits_us;
    };
    // Waits are in microseconds, full 4000 ms pieces first and the remainder last: 4001 ms is
    // 4000000 and then 1000. Zero makes no call at all.
    const delay_case cases[] = {
        {0, {}},
        {1, {1000}},
        {55, {55000}},
        {4000, {4000000}},
        {4001, {4000000, 1000}},
        {9000, {4000000, 4000000, 1000000}},
    };
    start("s3");
    for (const delay_case& c : cases) {
        forget_events();
        const std::uint64_t before = pc_now();
        vid_delay(c.ms);
        const auto calls = interrupts();
        // Stops the case on a mismatch, because the loop uses the same index for both lists.
        ASSERT_EQ(calls.size(), c.waits_us.size()) << c.ms;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].vector, 0x15);
            EXPECT_EQ(calls[i].in.eax >> 8 & 0xFF, 0x86u);
            // The wait is split over CX and DX, high word first: 4000000 is 0x3D0900, so CX is
            // 0x3D and DX is 0x0900.
            EXPECT_EQ((calls[i].in.ecx & 0xFFFF) << 16 | (calls[i].in.edx & 0xFFFF), c.waits_us[i]) << c.ms;
        }
        // The clock counts nanoseconds; 9000 ms is 9000000000, too large for 32 bits, hence the
        // widening before the multiplication.
        EXPECT_EQ(pc_now() - before, std::uint64_t(c.ms) * 1000000) << c.ms;
    }
}

TEST_F(VbeHelpers, BuildTableOfTributeDos)
{
    start("s3");
    EXPECT_EQ(vid_build.palette_column, 0);
    EXPECT_EQ(vid_build.card1_at_once, 1);
    EXPECT_EQ(vid_build.calls_idle, 1);
    // The seed is the BIOS tick count at 0040:006C, 18.2 ticks a second.
    const std::uint32_t at_start = vid_build.random_seed();
    EXPECT_EQ(at_start, pc_ticks());
    // Ten seconds at 18.2 ticks a second are the 182 ticks expected below.
    pc_sleep_until(pc_now() + 10000000000ull);
    EXPECT_EQ(vid_build.random_seed() - at_start, 182u);
}

}  // namespace
