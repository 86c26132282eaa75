// mode_test.cpp -- the mode set: banked geometry per granularity, the linear buffer, CRTC timings, 4F02h's
// BX, depth and aspect rules, and every failure result with the state it leaves.
#include <algorithm>
#include <cstring>

#include "vesa_fixture.h"

namespace {

using VbeMode = VesaOnPc;

// Runs once for each row of bank_cases; the row names the simulated card and the bank figures
// expected for the same 800 x 600 x 8 frame.
class VbeModeBanked : public VbeMode, public ::testing::WithParamInterface<bank_case> {};

TEST_P(VbeModeBanked, PresetModeWithItsBankArithmetic)
{
    const bank_case& c = GetParam();
    start(c.profile);
    request();
    // A result of 1 is a success here: the fake reader reports that no file opened, and the mode
    // is set from the request alone. With an opened file the same success returns 0.
    ASSERT_EQ(vid_set_mode(""), 1);
    EXPECT_EQ(vid_settings.mode, 0x103);
    EXPECT_EQ(vbe_bank_size, c.bank_size);
    EXPECT_EQ(vbe_bank_count, c.whole_banks);
    // Whole banks plus remainder must cover the 480000-byte frame. With 65536-byte banks, 7 whole
    // ones hold 458752 bytes and leave 21248.
    EXPECT_EQ(vbe_bank_remainder, c.remainder);
    EXPECT_EQ(vid_settings.frame_size, 480000u);
    EXPECT_EQ(vid_settings.bytes_per_line, 800);
    EXPECT_EQ(vid_settings.bytes_per_pixel, 1);
    EXPECT_EQ(vid_settings.bpp, 8);
    EXPECT_EQ(vid_settings.use_lfb, 0);
    EXPECT_EQ(vid_settings.use_crtc, 0);
    EXPECT_FLOAT_EQ(vid_settings.aspect, 1.0f);
    EXPECT_EQ(vbe_current_bank, 0);
    ASSERT_NE(back_buffer, nullptr);
    EXPECT_EQ(vbe_saved_bios_mode, 3);
    // Bank 0 in both windows, after the mode set.
    const auto banks = interrupts(0x4F05);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0].in.ebx, 0u);
    EXPECT_EQ(banks[1].in.ebx, 1u);
    EXPECT_EQ(banks[0].in.edx, 0u);
    EXPECT_EQ(banks[1].in.edx, 0u);
    // The bank is selected after the mode set.
    std::vector<std::uint16_t> order;
    for (const pc_event& e : interrupts())
        order.push_back(std::uint16_t(e.in.eax));
    const auto set_at = std::find(order.begin(), order.end(), 0x4F02);
    ASSERT_NE(set_at, order.end());
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x4F02), 1);
    // The first bank call must be the very next interrupt after 4F02h; an earlier bank call would
    // make the difference negative. The size check on banks above rules out a missing 4F05h, where
    // find would return end().
    EXPECT_EQ(std::find(order.begin(), order.end(), 0x4F05) - set_at, 1);
    EXPECT_TRUE(pc.display.graphics);
    EXPECT_EQ(pc.display.width, 800);
}

INSTANTIATE_TEST_SUITE_P(Granularities, VbeModeBanked, ::testing::ValuesIn(bank_cases), bank_case_name);

TEST_F(VbeMode, BankArithmeticOfOtherModes)
{
    struct geometry {
        std::uint16_t width, height, bpp;
        std::uint16_t count;
        std::uint32_t remainder;
    };
    // Both rows assume 65536-byte banks. 640 x 480 x 1 is 307200 bytes: 4 banks take 262144 and
    // leave 45056. 1024 x 768 x 2 is 1572864 bytes, exactly 24 banks, so the remainder is 0 and no
    // partial bank follows.
    for (const geometry& g : {geometry{640, 480, 8, 4, 45056}, geometry{1024, 768, 16, 24, 0}}) {
        start("s3");
        request(g.width, g.height, g.bpp);
        ASSERT_EQ(vid_set_mode(""), 1);
        EXPECT_EQ(vbe_bank_count, g.count);
        EXPECT_EQ(vbe_bank_remainder, g.remainder);
        vid_shutdown();
    }
}

TEST_F(VbeMode, LinearBufferIsMappedBeforeTheModeIsSet)
{
    start("s3");
    request(800, 600, 8, 1);
    ASSERT_EQ(vid_set_mode(""), 1);
    // Mode number 0x103 with bit 14 (0x4000) set, which asks 4F02h for the linear buffer.
    EXPECT_EQ(vid_settings.mode, 0x4103);
    EXPECT_EQ(vid_settings.use_lfb, 1);
    // A linear mode leaves all three bank figures at zero, and no 4F05h call is made.
    EXPECT_EQ(vbe_bank_size, 0u);
    EXPECT_EQ(vbe_bank_count, 0);
    EXPECT_EQ(vbe_bank_remainder, 0u);
    EXPECT_EQ(vbe_lfb_address, 0xC0000000u);
    ASSERT_EQ(pc.mappings.size(), 1u);
    EXPECT_EQ(pc.mappings[0].physical, 0xC0000000u);
    EXPECT_EQ(pc.mappings[0].size, 480000u);
    ASSERT_NE(vbe_lfb_selector, 0);
    // The low three bits of a selector are its table and privilege bits, so the shift gives the
    // descriptor index; the simulated table's first element stands for index 16.
    const pc_descriptor& d = pc.descriptors[(vbe_lfb_selector >> 3) - 16];
    EXPECT_TRUE(d.used);
    EXPECT_EQ(d.base, pc.mappings[0].linear);
    // A descriptor limit is the last valid offset, so it is the mapped size less one.
    EXPECT_EQ(d.limit, 479999u);
    EXPECT_TRUE(interrupts(0x4F05).empty());
    EXPECT_TRUE(pc.display.linear);
}

// One mode-set request and the BX it must produce; use_crtc is what remains of the timings request
// once the controller's version is taken into account.
struct bx_case {
    const char* profile;
    std::uint8_t use_lfb;
    bool timings;
    std::uint16_t bx;
    std::uint8_t use_crtc;
};

class VbeModeSetCall : public VbeMode, public ::testing::WithParamInterface<bx_case> {};

TEST_P(VbeModeSetCall, PassesTheFlagBitsInBx)
{
    const bx_case& c = GetParam();
    start(c.profile);
    fake_settings.opens = c.timings;
    fake_settings.timings = c.timings;
    // 36 MHz, totals 1024 x 625, sync lines 601 to 604: 56.25 Hz.
    const std::uint8_t block[19] = {0x00, 0x04, 0x48, 0x03, 0xC0, 0x03, 0x71, 0x02, 0x59, 0x02,
                                    0x5C, 0x02, 0x0C, 0x00, 0x51, 0x25, 0x02, 0xF8, 0x15};
    std::memcpy(fake_settings.block.bytes, block, sizeof block);
    request(800, 600, 8, c.use_lfb);
    // The result tells only whether the file opened. The s3 row with timings therefore returns 0
    // although its timings are not used.
    ASSERT_EQ(vid_set_mode("timings.cfg"), c.timings ? 0 : 1);
    const auto sets = interrupts(0x4F02);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(std::uint16_t(sets[0].in.ebx), c.bx);
    EXPECT_EQ(vid_settings.mode, c.bx);
    EXPECT_EQ(vid_settings.use_crtc, c.use_crtc);
    if (c.use_crtc) {
        // ES:DI at the transfer area, holding the 19 bytes.
        EXPECT_EQ(std::uint32_t(sets[0].in.es) * 16 + sets[0].in.edi, dos_transfer_area());
        EXPECT_EQ(std::memcmp(sets[0].crtc.data(), block, sizeof block), 0);
        // In millihertz: 36000000 / (1024 * 625) = 56.25 Hz, so 56250.
        EXPECT_EQ(pc_refresh_mhz(pc.display.timing), 56250u);
    } else {
        EXPECT_EQ(pc_refresh_mhz(pc.display.timing), 70000u);
    }
}

// BX is the mode number plus 0x4000 for the linear buffer and 0x0800 for CRTC timings: 0x0103 +
// 0x4000 + 0x0800 = 0x4903. A switch the controller cannot honour drops its bit and the mode is
// still set.
INSTANTIATE_TEST_SUITE_P(
    Cases, VbeModeSetCall,
    ::testing::Values(bx_case{"s3", 0, false, 0x0103, 0}, bx_case{"s3", 1, false, 0x4103, 0},
                      bx_case{"vbe30", 1, true, 0x4903, 1}, bx_case{"vbe30", 0, true, 0x0903, 1},
                      bx_case{"s3", 1, true, 0x4103, 0},   // timings need VBE 3.0
                      bx_case{"vbe12", 1, false, 0x0103, 0}),
    [](const auto& p) {
        // Test names must be unique within the suite, so a new row needs a combination of profile,
        // use_lfb and timings not used yet.
        const bx_case& c = p.param;
        return std::string(c.profile) + (c.use_lfb ? "_linear" : "_banked") + (c.timings ? "_timings" : "");
    });

TEST_F(VbeMode, LinearRequestOnVbe12IsSetBanked)
{
    start("vbe12");
    request(800, 600, 8, 1);
    ASSERT_EQ(vid_set_mode(""), 1);
    EXPECT_EQ(vid_settings.use_lfb, 0);
    EXPECT_EQ(vbe_bank_count, 7);
    EXPECT_TRUE(pc.mappings.empty());
}

TEST_F(VbeMode, DepthComesFromTheModeInformation)
{
    struct depth_case {
        std::uint16_t requested, mode, bpp, bytes_per_pixel;
    };
    // 15 finds the row listed as 15, whose block reports 16; 32 finds the 24-bit row.
    for (const depth_case& c : {depth_case{15, 0x110, 16, 2}, depth_case{32, 0x112, 24, 3}, depth_case{16, 0x111, 16, 2}}) {
        start("rgb16");
        request(640, 480, c.requested);
        ASSERT_EQ(vid_set_mode(""), 1) << c.requested;
        EXPECT_EQ(vid_settings.mode, c.mode) << c.requested;
        EXPECT_EQ(vid_settings.bpp, c.bpp) << c.requested;
        EXPECT_EQ(vid_settings.bytes_per_pixel, c.bytes_per_pixel) << c.requested;
        // Follows the reported depth, not the requested one: a request for 32 gets 3 bytes per
        // pixel, 1920 per line and 921600 per frame.
        EXPECT_EQ(vid_settings.bytes_per_line, 640 * c.bytes_per_pixel) << c.requested;
        EXPECT_EQ(vid_settings.frame_size, 640u * 480 * c.bytes_per_pixel) << c.requested;
        vid_shutdown();
    }
}

TEST_F(VbeMode, AspectIsWidthOverHeightTimesThreeQuarters)
{
    struct aspect_case {
        std::uint16_t width, height;
        float aspect;
    };
    // For example 320 / 200 * 0.75 = 1.2 and 1280 / 1024 * 0.75 = 0.9375; a 4:3 mode gives 1.
    for (const aspect_case& c : {aspect_case{320, 200, 1.2f}, aspect_case{1280, 1024, 0.9375f}, aspect_case{640, 400, 1.2f}}) {
        start("s3");
        request(c.width, c.height, 8);
        ASSERT_EQ(vid_set_mode(""), 1);
        EXPECT_FLOAT_EQ(vid_settings.aspect, c.aspect) << c.width << "x" << c.height;
        vid_shutdown();
    }
}

TEST_F(VbeMode, RequestTheTableDoesNotHold)
{
    start("s3");
    request(123, 45, 8);
    EXPECT_EQ(vid_set_mode(""), 3);
    // 0xFFFF marks a failed lookup. Result 3 alone does not tell this, as a refused 4F02h and a
    // zero granularity return it too.
    EXPECT_EQ(vid_settings.mode, 0xFFFF);
    EXPECT_TRUE(interrupts(0x4F02).empty());
    EXPECT_EQ(back_buffer, nullptr);
    EXPECT_EQ(fake_settings.calls, 1);   // the file was applied before the lookup
}

TEST_F(VbeMode, ProbeFailureStopsAfterSavingTheBiosMode)
{
    start("no_info");
    // Stale values, so that the checks below can tell a reset or a save from a variable that was
    // never touched.
    vbe_bank_size = 1234;
    vbe_current_bank = 5;
    vbe_saved_bios_mode = 0x55;
    request();
    EXPECT_EQ(vid_set_mode(""), 5);
    EXPECT_EQ(vbe_saved_bios_mode, 3);
    EXPECT_EQ(vbe_bank_size, 0u);
    EXPECT_EQ(vbe_current_bank, 0);
    // The probe comes before the settings file, whose reader depends on the controller version the
    // probe finds.
    EXPECT_EQ(fake_settings.calls, 0);
}

TEST_F(VbeMode, UnmappedLinearBufferLeavesTheDisplayAlone)
{
    start("mapping_fails");
    request(800, 600, 8, 1);
    EXPECT_EQ(vid_set_mode(""), 2);
    // The mode is recorded before the mapping is tried, so a mode number in vid_settings does not
    // mean the display was switched.
    EXPECT_EQ(vid_settings.mode, 0x4103);
    EXPECT_EQ(vbe_lfb_address, 0xC0000000u);
    EXPECT_FALSE(pc.display.graphics);
    EXPECT_TRUE(interrupts(0x4F02).empty());
    EXPECT_EQ(vbe_lfb_selector, 0);
}

TEST_F(VbeMode, FailedModeSetCall)
{
    start("set_mode_fails");
    request(800, 600, 8, 1);
    EXPECT_EQ(vid_set_mode(""), 3);
    // The buffer was mapped and described before the call.
    EXPECT_NE(vbe_lfb_selector, 0);
    EXPECT_EQ(vid_settings.frame_size, 480000u);
    EXPECT_EQ(back_buffer, nullptr);
}

TEST_F(VbeMode, NoMemoryForTheBackBuffer)
{
    start("no_frame_memory");
    request();
    EXPECT_EQ(vid_set_mode(""), 4);
    // The back buffer is allocated after the mode set, so a caller that gets 4 is already in
    // graphics mode, unlike after result 2 or 5.
    EXPECT_TRUE(pc.display.graphics);
    EXPECT_EQ(vbe_bank_count, 7);
    EXPECT_EQ(back_buffer, nullptr);
}

TEST_F(VbeMode, ZeroGranularityFailsBeforeTheModeSetInsteadOfDividing)
{
    start("granularity0");
    request();
    // The bank size is worked out before 4F02h, so a card with unusable granularity is turned down
    // while the display is still unchanged.
    EXPECT_EQ(vid_set_mode(""), 3);
    EXPECT_TRUE(interrupts(0x4F02).empty());
    EXPECT_FALSE(pc.display.graphics);
    EXPECT_EQ(vbe_bank_size, 0u);
    EXPECT_EQ(back_buffer, nullptr);
    // The linear buffer needs no banks: the same card sets it.
    vid_shutdown();
    start("granularity0");
    request(800, 600, 8, 1);
    EXPECT_EQ(vid_set_mode(""), 1);
}

TEST_F(VbeMode, SettingsFileSwitchesAreAppliedBeforeTheLookup)
{
    start("s3");
    fake_settings.opens = true;
    fake_settings.use_lfb = 1;
    request();
    // request() asks for a banked mode; the 0x4000 bit in the mode can come only from the file's
    // use_lfb.
    ASSERT_EQ(vid_set_mode("switches.cfg"), 0);
    EXPECT_EQ(vid_settings.mode, 0x4103);
}

}  // namespace
