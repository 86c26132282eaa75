// present_test.cpp -- the present in each memory model, the retrace waits, and the pace they give.
#include <algorithm>
#include <cstring>

#include "pc_bus.h"
#include "pc_clock.h"
#include "vesa_fixture.h"

namespace {

// Runs the present on a simulated PC and judges it by the recorded events, the simulated clock and
// the video memory. Each test calls set_mode, which powers on a profile, fills back_buffer and
// clears the trace, so pc.events then starts with the present itself. The copy tests check each
// event's kind, address and length, then compare the whole frame. The retrace tests place the
// clock relative to a known retrace and check when the wait ends. The machine and the library's
// settings are globals, so set_mode must come before anything else in a test.
class VbeFlip : public VesaOnPc {
protected:
    // Sets a mode and fills the back buffer with a pattern no two banks share.
    void set_mode(const char* profile, std::uint16_t width = gfx_mode_width, std::uint16_t height = gfx_mode_height,
                  std::uint16_t bpp = gfx_mode_bpp, std::uint8_t use_lfb = 0)
    {
        start(profile);
        request(width, height, bpp, use_lfb);
        ASSERT_LE(vid_set_mode(""), 1);
        // The i * 7 term repeats every 256 bytes, so alone it would fill every 4096-byte bank
        // alike. Adding i / 4096 shifts each one: byte 0 is 0, byte 4096 is 1. A bank copied to
        // the wrong place then shows in the comparison.
        for (std::uint32_t i = 0; i < vid_settings.frame_size; ++i)
            back_buffer[i] = std::uint8_t(i * 7 + i / 4096);
        forget_events();
    }
    static bool frame_is_on_the_display()
    {
        return std::memcmp(pc.video.data(), back_buffer, vid_settings.frame_size) == 0;
    }
    // Counts reads of port 0x3DA, the VGA input status register that holds the retrace and
    // display-disabled bits.
    static std::size_t status_reads()
    {
        std::size_t n = 0;
        for (const pc_event& e : pc.events)
            n += e.kind == pc_event_kind::port_in && e.port == 0x3DA;
        return n;
    }
};

class VbeFlipBanked : public VbeFlip, public ::testing::WithParamInterface<bank_case> {};

// Walks the trace as a small state machine: interrupts must alternate between the windows, and
// bank advances only after a copy, so both moves before it must name the same bank.
TEST_P(VbeFlipBanked, CopiesEachWholeBankThenTheRemainder)
{
    const bank_case& c = GetParam();
    set_mode(c.profile);
    vid_flip(0);
    // Each bank: window A then window B moved to it, then one copy into the window.
    std::uint16_t bank = 0;
    std::size_t copies = 0;
    std::uint32_t bytes = 0;
    std::uint16_t expected_window = 0;
    for (std::size_t i = 0; i < pc.events.size(); ++i) {
        const pc_event& e = pc.events[i];
        if (e.kind == pc_event_kind::real_int) {
            ASSERT_EQ(std::uint16_t(e.in.eax), 0x4F05);
            // BX is compared whole: BH 0 asks to set the window, BL picks A (0) or B (1).
            EXPECT_EQ(e.in.ebx, std::uint32_t(expected_window)) << "bank " << bank;
            EXPECT_EQ(e.in.edx, std::uint32_t(bank));
            expected_window ^= 1;
            continue;
        }
        ASSERT_TRUE(e.kind == pc_event_kind::write_conventional32 || e.kind == pc_event_kind::write_conventional);
        EXPECT_EQ(e.address, 0xA0000u);
        // The window's byte offset when the copy ran. With 4096-byte banks the last is 117 * 4096
        // = 479232, and its 768 bytes end the frame at 480000.
        EXPECT_EQ(e.window_a, std::uint32_t(bank) * c.bank_size);
        const bool whole = bank < c.whole_banks;
        EXPECT_EQ(e.kind, whole ? pc_event_kind::write_conventional32 : pc_event_kind::write_conventional) << bank;
        EXPECT_EQ(e.length, whole ? c.bank_size : c.remainder) << "bank " << bank;
        bytes += e.length;
        ++copies;
        ++bank;
    }
    EXPECT_EQ(copies, std::size_t(c.whole_banks) + (c.remainder != 0));
    EXPECT_EQ(bytes, 480000u);
    EXPECT_EQ(vbe_current_bank, c.whole_banks);   // the last bank written stays selected
    EXPECT_TRUE(frame_is_on_the_display());
    EXPECT_EQ(pc.faults.window_overruns, 0u);
}

INSTANTIATE_TEST_SUITE_P(Granularities, VbeFlipBanked, ::testing::ValuesIn(bank_cases), bank_case_name);

TEST_F(VbeFlip, PresetModeTakesEightBankSwitchesAndAFrameOfBytes)
{
    set_mode("s3");
    vid_flip(1);
    EXPECT_EQ(interrupts(0x4F05).size(), 16u);   // 8 switches, two windows each
    std::uint32_t bytes = 0;
    for (const pc_event& e : pc.events)
        if (e.kind == pc_event_kind::write_conventional || e.kind == pc_event_kind::write_conventional32)
            bytes += e.length;
    EXPECT_EQ(bytes, 480000u);
    EXPECT_TRUE(frame_is_on_the_display());
}

// 1024 * 768 * 2 = 1572864 bytes is exactly 24 banks of 65536, hence 48 window moves, a last bank
// of 23 and no partial copy.
TEST_F(VbeFlip, FrameWithoutRemainderSwitchesToWholeBanksOnly)
{
    set_mode("s3", 1024, 768, 16);
    vid_flip(0);
    const auto switches = interrupts(0x4F05);
    ASSERT_EQ(switches.size(), 48u);
    EXPECT_EQ(switches.back().in.edx, 23u);
    EXPECT_EQ(count_events(pc_event_kind::write_conventional), 0u);
    EXPECT_TRUE(frame_is_on_the_display());
}

TEST_F(VbeFlip, LinearModeIsOneCopyThroughTheDescriptor)
{
    set_mode("s3", 800, 600, 8, 1);
    vid_flip(0);
    ASSERT_EQ(count_events(pc_event_kind::copy_to_segment), 1u);
    // For a copy_to_segment event the port field carries the selector.
    EXPECT_EQ(pc.events[0].port, vbe_lfb_selector);
    EXPECT_EQ(pc.events[0].address, 0u);
    EXPECT_EQ(pc.events[0].length, 480000u);
    EXPECT_TRUE(interrupts().empty());
    EXPECT_TRUE(frame_is_on_the_display());
    EXPECT_EQ(pc.faults.segment_overruns + pc.faults.unmapped_writes, 0u);
}

TEST_F(VbeFlip, Mode13hIsOneCopyWhateverTheOtherFieldsSay)
{
    set_mode("mode13", 320, 200, 8);
    ASSERT_EQ(vid_settings.mode, 0x13);
    EXPECT_EQ(pc.display.bios_mode, 0x13);
    vid_settings.use_lfb = 1;   // the mode number decides first
    vid_flip(0);
    // 320 * 200 = 64000 bytes fit in one 64 KiB window, so the copy is the only event, with no
    // bank switch.
    ASSERT_EQ(pc.events.size(), 1u);
    EXPECT_EQ(pc.events[0].kind, pc_event_kind::write_conventional);
    EXPECT_EQ(pc.events[0].address, 0xA0000u);
    EXPECT_EQ(pc.events[0].length, 64000u);
    EXPECT_TRUE(frame_is_on_the_display());
}

TEST_F(VbeFlip, WaitZeroNeverTouchesTheStatusPort)
{
    set_mode("s3");
    const std::uint64_t before = pc_now();
    vid_flip(0);
    EXPECT_EQ(status_reads(), 0u);
    // Holds only because switches and copies take no simulated time; port reads do.
    EXPECT_EQ(pc_now(), before);
    vid_flip(1);
    EXPECT_GT(status_reads(), 0u);
}

TEST_F(VbeFlip, RetraceWaitEnteredDuringARetraceWaitsForTheNext)
{
    set_mode("s3");
    const pc_timing& t = pc.display.timing;
    const std::uint64_t frame = 1000000000ull / 70;
    // Into the middle of a retrace.
    const std::uint64_t retrace = pc_next_retrace_start(t, pc_now());
    // 10 microseconds into the retrace its status bit is already set, so a wait that only tested
    // for a set bit would return at once.
    pc_sleep_until(retrace + 10000);
    ASSERT_TRUE(pc_status_at(t, pc_now()) & pc_status_vertical_retrace);
    vid_flip(1);
    // The first interrupt is the first bank switch, so its time marks the start of the copy.
    const auto copy = std::find_if(pc.events.begin(), pc.events.end(),
                                   [](const pc_event& e) { return e.kind == pc_event_kind::real_int; });
    ASSERT_NE(copy, pc.events.end());
    // The copy began at the next retrace's start, one frame on, give or take the polls' microseconds.
    const std::uint64_t next = pc_next_retrace_start(t, retrace);
    EXPECT_GE(copy->time_ns, next);
    EXPECT_LT(copy->time_ns, next + 5000);
    EXPECT_NEAR(double(next - retrace), double(frame), 1000.0);
}

TEST_F(VbeFlip, RetraceWaitEnteredOutsideARetraceWaitsForTheComingOne)
{
    set_mode("s3");
    const pc_timing& t = pc.display.timing;
    const std::uint64_t retrace = pc_next_retrace_start(t, pc_now());
    pc_sleep_until(retrace - 3000000);
    vbe_wait_retrace();
    EXPECT_GE(pc_now(), retrace);
    EXPECT_LT(pc_now(), retrace + 5000);
}

TEST_F(VbeFlip, PresentsArePacedByTheRefreshRate)
{
    set_mode("s3");
    // Aligns the clock to a retrace start, so the 70 presents that follow span 70 whole frames,
    // one second at 70 Hz.
    vid_flip(1);
    const std::uint64_t start_ns = pc_now();
    for (int i = 0; i < 70; ++i)
        vid_flip(1);
    EXPECT_NEAR(double(pc_now() - start_ns) / 1e6, 1000.0, 1.0);
    // Each one shows: one changed scanout per present when every frame differs.
    const std::uint32_t before = pc.scanouts;
    for (int i = 0; i < 10; ++i) {
        // The pattern left 0 here, so the values 1 to 10 make each frame differ from the one
        // before, the first included.
        back_buffer[0] = std::uint8_t(i + 1);
        vid_flip(1);
    }
    // 20 ms is longer than a frame of about 14.3 ms, so the last present is scanned out before the
    // count is read.
    pc_sleep_until(pc_now() + 20000000);
    EXPECT_EQ(pc.scanouts - before, 10u);
}

TEST_F(VbeFlip, DisplayBlankWaitReturnsAsTheDisplayIsDisabledOutsideARetrace)
{
    set_mode("s3");
    const pc_timing& t = pc.display.timing;
    for (int round = 0; round < 5; ++round) {
        // Later rounds sleep up to about 4.9 ms first, so the waits begin at different points of
        // the frame.
        pc_sleep_until(pc_now() + 1234567 * std::uint64_t(round));
        vid_wait_display_blank();
        // The last poll, one port access ago, saw the display disabled outside a retrace, and the
        // display was still on at most two accesses before that.
        const std::uint64_t last_poll = pc_now() - pc_port_cost_ns;
        const std::uint8_t seen = pc_status_at(t, last_poll);
        EXPECT_EQ(seen & (pc_status_display_disabled | pc_status_vertical_retrace), pc_status_display_disabled);
        EXPECT_LE(pc_next_status_edge(t, last_poll - 2500, false), last_poll);
    }
}

}  // namespace
