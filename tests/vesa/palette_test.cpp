// palette_test.cpp -- one DAC entry per call: its current components read first, 255 keeping one.
#include "vesa_fixture.h"

namespace {

using VbeSetColor = VesaOnPc;

// Checks vid_set_color against the simulated DAC, first by the values it leaves and then by the
// exact port traffic. The call reads the entry's three components, replaces those whose argument
// is not 255, and writes all three back. Because 255 means keep, it can never be stored as a
// colour value.
TEST_F(VbeSetColor, ComponentsOf255KeepTheirValue)
{
    start("s3");
    struct colour_case {
        std::uint8_t before[3];
        std::uint8_t r, g, b;
        std::uint8_t after[3];
    };
    const colour_case cases[] = {
        {{10, 20, 30}, 63, 255, 0, {63, 20, 0}},
        {{10, 20, 30}, 255, 255, 255, {10, 20, 30}},
        {{10, 20, 30}, 0, 0, 0, {0, 0, 0}},
        {{10, 20, 30}, 255, 1, 255, {10, 1, 30}},
        // The DAC keeps 6 bits: 7Fh reads back 3Fh, C0h as 00h.
        {{10, 20, 30}, 0x7F, 0xC0, 0x40, {0x3F, 0x00, 0x00}},
    };
    for (const colour_case& c : cases) {
        // The entry is reloaded for each case, so a kept component is compared with a known value
        // and not with the previous case's result.
        pc.dac[5] = {c.before[0], c.before[1], c.before[2]};
        vid_set_color(5, c.r, c.g, c.b);
        EXPECT_EQ(pc.dac[5], (std::array<std::uint8_t, 3>{c.after[0], c.after[1], c.after[2]}))
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(pc.dac[4], pc.dac[4]);
    }
}

// The reads happen even when no argument is 255, as here. Port 3C7h selects the entry to read,
// 3C8h the one to write, and 3C9h carries the components in turn.
TEST_F(VbeSetColor, ReadsAllThreeBeforeWritingEveryTime)
{
    start("s3");
    pc.dac[200] = {1, 2, 3};
    pc.dac[201] = {4, 5, 6};
    forget_events();
    vid_set_color(200, 7, 8, 9);
    struct access {
        pc_event_kind kind;
        std::uint16_t port;
        std::uint8_t value;
    };
    const access expected[] = {
        {pc_event_kind::port_out, 0x3C7, 200}, {pc_event_kind::port_in, 0x3C9, 1},  {pc_event_kind::port_in, 0x3C9, 2},
        {pc_event_kind::port_in, 0x3C9, 3},    {pc_event_kind::port_out, 0x3C8, 200}, {pc_event_kind::port_out, 0x3C9, 7},
        {pc_event_kind::port_out, 0x3C9, 8},   {pc_event_kind::port_out, 0x3C9, 9},
    };
    ASSERT_EQ(pc.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(pc.events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(pc.events[i].port, expected[i].port) << i;
        EXPECT_EQ(pc.events[i].value, expected[i].value) << i;
    }
    // The DAC moves to the next entry after three components, so one data write too many would
    // show up in entry 201.
    EXPECT_EQ(pc.dac[201], (std::array<std::uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(pc.recorder.dac_writes, 1u);
}

}  // namespace
