// memory_test.cpp -- the machine's memory map: BIOS data area and its tick count, the ROM, window A onto
// video memory, and accesses the bus does not take.
#include <cstring>

#include "pc_clock.h"
#include "pc_fixture.h"
#include "vga_fonts.h"

namespace {

using PcMemory = Machine;

TEST_F(PcMemory, TickCountAdvancesAt18Point2Hz)
{
    std::uint8_t ticks[4];
    dos_read_conventional(0x46C, ticks, 4);
    const std::uint32_t at_start = le32(ticks);
    EXPECT_EQ(at_start, 524354u);   // 08:00
    // The target is an absolute time in nanoseconds, and the fixture's virtual clock reaches it
    // without a real minute passing.
    pc_sleep_until(pc_now() + 60000000000ull);
    dos_read_conventional(0x46C, ticks, 4);
    // The quotient is 1092.39, so the whole ticks gained depend on where in a tick the start
    // falls: 1092 here, 1093 from a start late in its tick.
    EXPECT_EQ(le32(ticks) - at_start, 1092u);   // 60 s x 1193182 / 65536
}

TEST_F(PcMemory, BiosDataAreaShowsTextMode3)
{
    std::uint8_t mode;
    dos_read_conventional(0x449, &mode, 1);
    EXPECT_EQ(mode, 3);
}

TEST_F(PcMemory, VideoRomHoldsItsSignatureTextsListAndFonts)
{
    std::uint8_t header[3];
    dos_read_conventional(0xC0000, header, 3);
    EXPECT_EQ(header[0], 0x55);
    EXPECT_EQ(header[1], 0xAA);
    struct font {
        std::uint32_t at;
        const std::uint8_t* table;
        std::size_t size;
    };
    // Each font is compared over its whole table, at its own offset from the ROM's base.
    for (const font& f : {font{pc_rom_font_8x8, vga_font_8x8, sizeof vga_font_8x8},
                          font{pc_rom_font_8x14, vga_font_8x14, sizeof vga_font_8x14},
                          font{pc_rom_font_8x16, vga_font_8x16, sizeof vga_font_8x16}}) {
        std::vector<std::uint8_t> rom(f.size);
        dos_read_conventional(pc_rom_base + f.at, rom.data(), rom.size());
        EXPECT_EQ(std::memcmp(rom.data(), f.table, f.size), 0);
    }
    // 86 bytes are 43 words: 42 mode numbers and the end mark, which is therefore at byte 42 x 2 =
    // 84.
    std::uint8_t list[86];
    dos_read_conventional(pc_rom_base + pc_rom_mode_list, list, sizeof list);
    EXPECT_EQ(le16(list + 6), 0x103);
    EXPECT_EQ(le16(list + 84), 0xFFFF);   // 42 modes, then the end
}

TEST_F(PcMemory, RomKeepsItsContentsAndMemoryEndsAtOneMegabyte)
{
    const std::uint8_t junk[4] = {1, 2, 3, 4};
    dos_write_conventional(0xC0000, junk, 4);
    std::uint8_t header[2];
    dos_read_conventional(0xC0000, header, 2);
    EXPECT_EQ(header[0], 0x55);
    // The count is by access, not by byte: four bytes were written in one call.
    EXPECT_EQ(pc.faults.rom_writes, 1u);
    std::uint8_t past[4];
    // Two of these bytes are the last of the megabyte and two lie past it. past[2] is the first
    // one outside and reads as FFh, and the whole access counts as one fault.
    dos_read_conventional(0xFFFFE, past, 4);
    EXPECT_EQ(past[2], 0xFF);
    EXPECT_EQ(pc.faults.beyond_memory, 1u);
}

TEST_F(PcMemory, WindowAShowsVideoMemoryAtTheWindowPosition)
{
    ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
    // One window step is 65536 bytes, so bank 7 with offset 100 is byte 458852 of video memory.
    for (std::uint16_t bank : {0, 1, 7}) {
        ASSERT_EQ(ax_of(int10(0x4F05, 0, 0, bank)), 0x004F);
        const std::uint8_t mark[2] = {std::uint8_t(bank + 1), 0x5A};
        dos_write_conventional(0xA0000 + 100, mark, 2);
        EXPECT_EQ(pc.video[bank * 65536u + 100], bank + 1);
        std::uint8_t back[2];
        dos_read_conventional(0xA0000 + 100, back, 2);
        EXPECT_EQ(back[0], bank + 1);
    }
    // Window B does not exist on this card: its position call fails and moves nothing.
    EXPECT_EQ(ax_of(int10(0x4F05, 1, 0, 3)), 0x014F);
    EXPECT_EQ(pc.window_b, 0u);
    // A position past video memory is refused.
    EXPECT_EQ(ax_of(int10(0x4F05, 0, 0, 32)), 0x014F);
    // Position 32 would start at 2 MiB. The window must still be where the loop's last pass left
    // it.
    EXPECT_EQ(pc.window_a, 7u);
}

TEST_F(PcMemory, HeapCountsBlocksAndKeepsToItsRoom)
{
    start("no_frame_memory");
    void* a = dos_alloc(60000);
    ASSERT_NE(a, nullptr);
    // 60000 + 6000 exceeds the 65536 bytes of this profile, while 60000 + 5536 fills them exactly.
    // The second fits only if the refused request took nothing.
    EXPECT_EQ(dos_alloc(6000), nullptr);
    void* b = dos_alloc(5536);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pc.heap_blocks, 2u);
    EXPECT_EQ(pc.heap_used, 65536u);
    dos_free(a);
    dos_free(b);
    // Freeing null is not a fault: the single bad free counted below comes from the stack address.
    dos_free(nullptr);
    EXPECT_EQ(pc.heap_blocks, 0u);
    int on_the_stack = 0;
    dos_free(&on_the_stack);
    EXPECT_EQ(pc.faults.bad_frees, 1u);
}

}  // namespace
