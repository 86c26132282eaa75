// recorder_test.cpp -- the recording: what the monitor counts as a changed scanout, and the file format
// read back by the replay reader.
#include <cstring>

#include "pc_clock.h"
#include "pc_fixture.h"
#include "pc_replay.h"

namespace {

class PcRecorder : public Machine {
protected:
    void SetUp() override
    {
        start();
        ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
        next_frame();
        scanouts_before = pc.scanouts;
    }
    // Lets the clock pass two retraces.
    static void next_frame() { pc_sleep_until(pc_now() + 30000000); }
    static void set_entry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        dos_outportb(0x3C8, index);
        dos_outportb(0x3C9, r);
        dos_outportb(0x3C9, g);
        dos_outportb(0x3C9, b);
    }
    static void write_pixel(std::uint32_t offset, std::uint8_t value)
    {
        int10(0x4F05, 0, 0, std::uint16_t(offset / 65536));
        dos_write_conventional(0xA0000 + offset % 65536, &value, 1);
    }
    std::uint32_t new_scanouts() const { return pc.scanouts - scanouts_before; }
    std::uint32_t scanouts_before = 0;
};

TEST_F(PcRecorder, AChangedPixelIsOneScanout)
{
    write_pixel(1000, 15);
    next_frame();
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

TEST_F(PcRecorder, ChangesThatDoNotShowAreNotScannedOut)
{
    // An entry the frame does not use.
    set_entry(200, 63, 0, 0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 0u);
    // Other indices of the same colour: entry 16 is black like entry 0.
    write_pixel(5, 16);
    next_frame();
    EXPECT_EQ(new_scanouts(), 0u);
    // The same value written again.
    write_pixel(5, 16);
    set_entry(0, 0, 0, 0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 0u);
    // The used entry changing does show.
    set_entry(16, 1, 1, 1);
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

TEST_F(PcRecorder, ChangesBetweenTwoRetracesMakeOneScanout)
{
    set_entry(0, 10, 0, 0);
    set_entry(0, 20, 0, 0);
    write_pixel(7, 3);
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

TEST_F(PcRecorder, RecordingReadsBackFrameByFrame)
{
    write_pixel(800 * 300 + 400, 9);
    set_entry(9, 63, 32, 1);
    next_frame();
    dos_regs wait{};
    wait.eax = 0x8600;
    wait.edx = 5000;
    dos_real_int(0x15, wait);
    write_pixel(800 * 599 + 799, 9);
    next_frame();
    int10(0x0003);
    pc_power_off();

    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, pc.recorder.bytes, error)) << error;
    int modes = 0, scanouts = 0, dac = 0, waits = 0, r;
    std::vector<std::uint8_t> last_rgb;
    while ((r = pc_replay_next(p, error)) == 1) {
        modes += p.kind == pc_record_mode;
        dac += p.kind == pc_record_dac;
        waits += p.kind == pc_record_wait;
        if (p.kind == pc_record_scanout) {
            ++scanouts;
            last_rgb = pc_replay_rgb(p);
        }
        if (p.kind == pc_record_wait) {
            EXPECT_EQ(p.wait_us, 5000u);
        }
    }
    ASSERT_EQ(r, 0) << error;
    EXPECT_EQ(modes, 3);      // text at power-on, 103h, text again
    EXPECT_EQ(dac, 1);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(scanouts, 3);   // the cleared mode, then two changes
    // The last frame as the recording shows it: both pixels in entry 9's colour, widened to 8 bits.
    ASSERT_EQ(last_rgb.size(), 800u * 600 * 3);
    const std::size_t a = (800 * 300 + 400) * 3, b = (800 * 599 + 799) * 3;
    EXPECT_EQ(last_rgb[a], 255);
    EXPECT_EQ(last_rgb[a + 1], 130);
    EXPECT_EQ(last_rgb[a + 2], 4);
    EXPECT_EQ(last_rgb[b], 255);
    EXPECT_EQ(last_rgb[0], 0);
}

TEST(PcReplay, DamagedRecordingsAreReportedNotRead)
{
    std::string error;
    pc_replay p;
    EXPECT_FALSE(pc_replay_start(p, {'n', 'o', 'p', 'e'}, error));
    EXPECT_NE(error.find("not a tribute-pc recording"), std::string::npos);

    std::vector<std::uint8_t> cut(pc_recording_magic, pc_recording_magic + 8);
    for (int b : {int('W'), 12, 0, 0, 0, 1})
        cut.push_back(std::uint8_t(b));
    ASSERT_TRUE(pc_replay_start(p, cut, error));
    EXPECT_EQ(pc_replay_next(p, error), -1);
    EXPECT_FALSE(error.empty());

    // A kind the reader does not know is skipped whole.
    std::vector<std::uint8_t> unknown(pc_recording_magic, pc_recording_magic + 8);
    for (int b : {int('Z'), 9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        unknown.push_back(std::uint8_t(b));
    ASSERT_TRUE(pc_replay_start(p, unknown, error));
    EXPECT_EQ(pc_replay_next(p, error), 1);
    EXPECT_EQ(pc_replay_next(p, error), 0);
}

}  // namespace
