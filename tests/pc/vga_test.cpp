// vga_test.cpp -- the VGA ports: the DAC's index state machine and 6-bit entries, and input status 1
// following the beam of the mode on display.
#include "pc_clock.h"
#include "pc_fixture.h"

namespace {

using PcVga = Machine;

std::array<std::uint8_t, 3> read_entry(std::uint8_t index)
{
    dos_outportb(0x3C7, index);
    std::array<std::uint8_t, 3> c{};
    for (auto& v : c)
        v = dos_inportb(0x3C9);
    return c;
}

TEST_F(PcVga, DacKeepsTheLowSixBitsOfEachComponent)
{
    dos_outportb(0x3C8, 7);
    dos_outportb(0x3C9, 0x7F);
    dos_outportb(0x3C9, 0xC0);
    dos_outportb(0x3C9, 0xFF);
    EXPECT_EQ(read_entry(7), (std::array<std::uint8_t, 3>{0x3F, 0x00, 0x3F}));
    EXPECT_EQ(pc.recorder.dac_writes, 1u);
}

TEST_F(PcVga, IndexesAdvanceAfterThreeComponents)
{
    dos_outportb(0x3C8, 255);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6})
        dos_outportb(0x3C9, v);
    EXPECT_EQ(pc.dac[255], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(pc.dac[0], (std::array<std::uint8_t, 3>{4, 5, 6}));   // the index wraps
    dos_outportb(0x3C7, 255);
    for (int i = 0; i < 3; ++i)
        dos_inportb(0x3C9);
    EXPECT_EQ(dos_inportb(0x3C9), 4);
    // A write index set half-way through a read starts a fresh triple.
    dos_outportb(0x3C7, 255);
    dos_inportb(0x3C9);
    dos_outportb(0x3C8, 9);
    for (std::uint8_t v : {10, 11, 12})
        dos_outportb(0x3C9, v);
    EXPECT_EQ(pc.dac[9], (std::array<std::uint8_t, 3>{10, 11, 12}));
    // Setting the read index leaves writing at the entry after it.
    dos_outportb(0x3C7, 20);
    EXPECT_EQ(dos_inportb(0x3C8), 21);
    EXPECT_EQ(dos_inportb(0x3C7), 3);
}

// Counts the starts of vertical retraces seen by polling for a span of machine time.
int retrace_starts(std::uint64_t span_ns)
{
    const std::uint64_t end = pc_now() + span_ns;
    int starts = 0;
    bool in_retrace = dos_inportb(0x3DA) & 8;
    while (pc_now() < end) {
        const bool now = dos_inportb(0x3DA) & 8;
        starts += now && !in_retrace;
        in_retrace = now;
    }
    return starts;
}

TEST_F(PcVga, RetraceFollowsTheModesRefreshRate)
{
    EXPECT_EQ(retrace_starts(1000000000), 70);   // text mode: 70.09 Hz
    ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
    EXPECT_EQ(retrace_starts(1000000000), 70);
    start("vbe30");
    const std::uint8_t block[19] = {0x00, 0x04, 0x48, 0x03, 0xC0, 0x03, 0x71, 0x02, 0x59, 0x02,
                                    0x5C, 0x02, 0x0C, 0x00, 0x51, 0x25, 0x02, 0xF8, 0x15};
    dos_write_conventional(dos_transfer_area(), block, sizeof block);
    ASSERT_EQ(ax_of(int10(0x4F02, 0x0903)), 0x004F);
    EXPECT_EQ(retrace_starts(4000000000ull), 225);   // 56.25 Hz
}

TEST_F(PcVga, StatusBitsFollowTheBeam)
{
    ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
    const pc_timing& t = pc.display.timing;
    // 800 x 600 at 70 Hz: 1000 x 638 totals, retrace on lines 609 and 610.
    EXPECT_EQ(t.htotal, 1000u);
    EXPECT_EQ(t.vtotal, 638u);
    const double pixel_ns = 1e9 / double(t.pixel_clock_hz);
    const std::uint64_t frame = t.origin_ns + std::uint64_t(10 * 638 * 1000 * pixel_ns);
    struct sample {
        std::uint32_t line, x;
        std::uint8_t status;
    };
    for (const sample& s : {sample{0, 10, 0}, sample{300, 799, 0}, sample{300, 800, 1}, sample{599, 999, 1},
                            sample{600, 10, 1}, sample{609, 0, 9}, sample{610, 500, 9}, sample{611, 0, 1},
                            sample{637, 999, 1}}) {
        const std::uint64_t at = frame + std::uint64_t((double(s.line) * 1000 + s.x + 0.5) * pixel_ns);
        EXPECT_EQ(pc_status_at(t, at), s.status) << s.line << "," << s.x;
    }
}

TEST_F(PcVga, APollThatSeesNoChangeSleepsUntilTheNextEdge)
{
    ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
    const std::uint8_t first = dos_inportb(0x3DA);
    const std::uint8_t second = dos_inportb(0x3DA);
    EXPECT_NE(first, second);
    // Waiting for a retrace costs a few polls per line, not one per microsecond.
    const std::uint64_t reads = pc.status_reads;
    while (!(dos_inportb(0x3DA) & 8)) {
    }
    EXPECT_LT(pc.status_reads - reads, 2u * 638);
}

}  // namespace
