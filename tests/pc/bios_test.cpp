// bios_test.cpp -- the simulated BIOS: VGA mode calls and fonts, the wait service, the Windows query, and
// the VBE controller's blocks, mode sets and windows.
#include <cstring>

#include "pc_clock.h"
#include "pc_fixture.h"

namespace {

using PcBios = Machine;

TEST_F(PcBios, VgaModeCalls)
{
    // The machine has to come up in text mode 3, before any mode was set.
    EXPECT_EQ(ax_of(int10(0x0F00)) & 0xFF, 0x03);
    int10(0x0013);
    EXPECT_EQ(ax_of(int10(0x0F00)) & 0xFF, 0x13);
    EXPECT_TRUE(pc.display.graphics);
    EXPECT_EQ(pc.display.width, 320);
    // Bit 7 keeps video memory as it is.
    pc.video[10] = 9;
    // 93h is mode 13h with bit 7 set; the plain mode 3 set below clears the same byte.
    int10(0x0093);
    EXPECT_EQ(pc.video[10], 9);
    int10(0x0003);
    EXPECT_EQ(pc.video[10], 0);
    EXPECT_FALSE(pc.display.graphics);
}

TEST_F(PcBios, FontPointersInEsBp)
{
    struct font_case {
        std::uint8_t bh;
        std::uint32_t at;
    };
    // BH = 4 asks for the upper half of the 8x8 font: 128 characters of 8 bytes put it 1024 bytes
    // further on.
    for (const font_case& c : {font_case{3, pc_rom_font_8x8}, font_case{2, pc_rom_font_8x14}, font_case{6, pc_rom_font_8x16},
                               font_case{4, pc_rom_font_8x8 + 1024}}) {
        const dos_regs r = int10(0x1130, std::uint16_t(c.bh << 8));
        EXPECT_EQ(std::uint32_t(r.es) * 16 + (r.ebp & 0xFFFF), pc_rom_base + c.at) << int(c.bh);
        // CX gives the character height of the font on the screen, so it stays 16 whichever font
        // is asked for.
        EXPECT_EQ(r.ecx & 0xFFFF, 16u);
    }
}

TEST_F(PcBios, WaitServiceWaitsCxDxMicroseconds)
{
    dos_regs r{};
    r.eax = 0x8600;
    r.ecx = 0x000F;
    // CX:DX is 15 * 65536 + 16960 = 1000000, and pc_now counts nanoseconds, hence the difference
    // of 10^9 below.
    r.edx = 0x4240;   // 1000000 us
    const std::uint64_t before = pc_now();
    dos_real_int(0x15, r);
    EXPECT_EQ(pc_now() - before, 1000000000u);
    // A clear carry flag reports success.
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(pc.recorder.waits, 1u);
}

TEST_F(PcBios, WindowsQueryAnswersOnlyUnderWindows)
{
    dos_regs r{};
    r.eax = 0x160A;
    dos_real_int(0x2F, r);
    // Without Windows nobody answers, and AX comes back as it went in.
    EXPECT_EQ(r.eax & 0xFFFF, 0x160Au);
    start("windows");
    r = dos_regs{};
    r.eax = 0x160A;
    dos_real_int(0x2F, r);
    EXPECT_EQ(r.eax & 0xFFFF, 0u);
    // BH is the major version and BL the minor one, so this is 4.00.
    EXPECT_EQ(r.ebx & 0xFFFF, 0x0400u);
}

TEST_F(PcBios, ControllerBlockOfTheDefaultCard)
{
    std::uint8_t block[512] = {'V', 'B', 'E', '2'};
    dos_write_conventional(dos_transfer_area(), block, sizeof block);
    ASSERT_EQ(ax_of(int10(0x4F00)), 0x004F);
    dos_read_conventional(dos_transfer_area(), block, sizeof block);
    EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
    EXPECT_EQ(le16(block + 4), 0x0200);
    // Video memory is counted in 64 KB blocks: 32 of them are 2 MB.
    EXPECT_EQ(le16(block + 18), 32);
    // Follows a real-mode far pointer in the block: the offset comes first and the segment 2 bytes
    // later. Reading one byte less than the zeroed buffer keeps the string terminated.
    const auto text_at = [&](int at) {
        const std::uint32_t linear = std::uint32_t(le16(block + at + 2)) * 16 + le16(block + at);
        char text[64] = {};
        dos_read_conventional(linear, text, sizeof text - 1);
        return std::string(text);
    };
    EXPECT_EQ(text_at(6), "S3 Incorporated. Trio64");
    EXPECT_EQ(text_at(22), "Tribute PC Simulator");
    EXPECT_EQ(text_at(30), "tribute-pc 1");
    EXPECT_EQ(le16(block + 16), pc_rom_segment);
}

TEST_F(PcBios, WithoutVbe2TheBlockIsTheOldOne)
{
    std::uint8_t block[512];
    // The fill value carries no VBE2 signature and also shows which bytes the call wrote and which
    // it left alone.
    std::memset(block, 0xEE, sizeof block);
    dos_write_conventional(dos_transfer_area(), block, sizeof block);
    ASSERT_EQ(ax_of(int10(0x4F00)), 0x004F);
    dos_read_conventional(dos_transfer_area(), block, sizeof block);
    EXPECT_EQ(le32(block + 22), 0u);
    EXPECT_EQ(block[256], 0xEE);   // 256 bytes written, no more
}

TEST_F(PcBios, ModeInfoOfMode103h)
{
    ASSERT_EQ(ax_of(int10(0x4F01, 0, 0x103)), 0x004F);
    std::uint8_t b[256];
    dos_read_conventional(dos_transfer_area(), b, sizeof b);
    EXPECT_EQ(le16(b + 4), 64);        // granularity
    EXPECT_EQ(le16(b + 6), 64);        // window size
    EXPECT_EQ(b[2], 0x07);             // window A usable
    EXPECT_EQ(b[3], 0x00);             // window B not
    EXPECT_EQ(le16(b + 8), 0xA000);
    EXPECT_EQ(le16(b + 16), 800);
    EXPECT_EQ(le16(b + 18), 800);
    EXPECT_EQ(le16(b + 20), 600);
    EXPECT_EQ(b[25], 8);
    EXPECT_EQ(le32(b + 40), 0xC0000000u);
    // AL = 4Fh says that the function exists, and AH = 1 that it failed, here because the mode is
    // not listed.
    EXPECT_EQ(ax_of(int10(0x4F01, 0, 0x1FF)), 0x014F);
}

TEST_F(PcBios, ModeSetCases)
{
    struct set_case {
        const char* profile;
        // BX is the mode number with flags on top: bit 14, as in 4103h, asks for the linear frame
        // buffer.
        std::uint16_t bx;
        std::uint16_t ax;
        bool graphics;
    };
    const set_case cases[] = {
        {"s3", 0x0103, 0x004F, true},     {"s3", 0x4103, 0x004F, true},
        {"s3", 0x0108, 0x004F, false},    // a text mode
        {"s3", 0x01FF, 0x014F, false},    // not listed
        {"vbe12", 0x4103, 0x014F, false}, // no linear buffer before VBE 2.0
        {"s3", 0x0013, 0x004F, true},     // VGA modes through the VBE call
        {"set_mode_fails", 0x0103, 0x014F, false},
    };
    for (const set_case& c : cases) {
        // Each case starts on a new machine in text mode, so a refused call must leave graphics
        // false.
        start(c.profile);
        EXPECT_EQ(ax_of(int10(0x4F02, c.bx)), c.ax) << c.profile << " " << std::hex << c.bx;
        EXPECT_EQ(pc.display.graphics, c.graphics) << c.profile << " " << std::hex << c.bx;
    }
}

TEST_F(PcBios, ModeSetClearsVideoMemoryAndLoadsTheDefaultPalette)
{
    pc.video[5] = 3;
    pc.dac[1] = {9, 9, 9};
    ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
    EXPECT_EQ(pc.video[5], 0);
    // The components have 6 bits, so 63 is full brightness and 42 two thirds of it.
    EXPECT_EQ(pc.dac[1], (std::array<std::uint8_t, 3>{0, 0, 42}));
    EXPECT_EQ(pc.dac[31], (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(pc.dac[32], (std::array<std::uint8_t, 3>{0, 0, 63}));
    EXPECT_EQ(pc.dac[40], (std::array<std::uint8_t, 3>{63, 0, 0}));
    EXPECT_EQ(pc.dac[255], (std::array<std::uint8_t, 3>{0, 0, 0}));
    pc.video[5] = 3;
    ASSERT_EQ(ax_of(int10(0x4F02, 0x8103)), 0x004F);   // bit 15 keeps it
    EXPECT_EQ(pc.video[5], 3);
}

TEST_F(PcBios, CrtcTimingsSetTheRefreshOnVbe30Only)
{
    // 40 MHz, totals 1056 x 628, vertical sync 601 to 605: 60.32 Hz.
    const std::uint8_t block[19] = {0x20, 0x04, 0x28, 0x03, 0xA8, 0x03, 0x74, 0x02, 0x59, 0x02,
                                    0x5D, 0x02, 0x00, 0x00, 0x5A, 0x62, 0x02, 0x8F, 0x17};
    // Both cards accept the call, but only VBE 3.0 takes the timings: 40000000 / (1056 * 628)
    // gives 60316 mHz, while the other keeps 70000.
    for (const char* profile : {"vbe30", "s3"}) {
        start(profile);
        dos_write_conventional(dos_transfer_area(), block, sizeof block);
        // 4903h is mode 103h with bit 14 for the linear buffer and bit 11 for the caller's
        // timings.
        ASSERT_EQ(ax_of(int10(0x4F02, 0x4903)), 0x004F);
        EXPECT_EQ(pc_refresh_mhz(pc.display.timing), std::string(profile) == "vbe30" ? 60316u : 70000u) << profile;
    }
    // Timings that describe no frame are refused.
    start("vbe30");
    // With totals of 0 there is no frame to compute a refresh from, so the call must fail.
    const std::uint8_t bad[19] = {};
    dos_write_conventional(dos_transfer_area(), bad, sizeof bad);
    EXPECT_EQ(ax_of(int10(0x4F02, 0x0903)), 0x014F);
}

}  // namespace
