// pc_memory.cpp -- conventional memory as the bus routes it: RAM, the BIOS data area, window A onto video
// memory, and the video ROM with the controller's texts, mode list and fonts.
#include <algorithm>
#include <cstring>

#include "pc_bus.h"
#include "pc_clock.h"
#include "pc_state.h"
#include "vga_fonts.h"

namespace {

// Routes linear addresses below pc_memory_size to plain RAM, to a banked window onto video memory
// or to ROM, and lays out that memory at power-on. pc_read and pc_write cut a transfer into pieces
// at the region borders, and count one that runs beyond conventional memory in pc.faults. The
// window's bytes live in pc.video at an offset that pc.window_a selects, so one address reaches
// other bytes after a bank change. pc_build_memory has to run before the rest, since it gives
// pc.memory its size.
constexpr std::uint32_t bda_video_mode = 0x449;
constexpr std::uint32_t bda_columns = 0x44A;
constexpr std::uint32_t bda_ticks = 0x46C;
constexpr std::uint32_t bda_rows = 0x484;
constexpr std::uint32_t bda_char_height = 0x485;
constexpr std::uint32_t window_end = 0xB0000;

// Low byte first, as the x86 stores words: 0x1234 at 0x44A puts 34h there and 12h at 0x44B. The
// range is not checked, so at + 1 must lie inside pc.memory.
void store16(std::uint32_t at, std::uint16_t v)
{
    pc.memory[at] = std::uint8_t(v);
    pc.memory[at + 1] = std::uint8_t(v >> 8);
}

void store32(std::uint32_t at, std::uint32_t v)
{
    store16(at, std::uint16_t(v));
    store16(at + 2, std::uint16_t(v >> 16));
}

// The tick count in the BIOS data area follows the clock; it is brought up to date before it is read.
void refresh_ticks(std::uint32_t linear, std::size_t length)
{
    // Ranges overlap when each starts before the other ends. One byte at 0x46F passes (0x46F <
    // 0x470, 0x470 > 0x46C); four bytes at 0x468 end at 0x46C and do not.
    if (linear < bda_ticks + 4 && linear + length > bda_ticks)
        store32(bda_ticks, pc_ticks());
}

void put_string(std::uint32_t at, const char* text)
{
    std::memcpy(pc.memory.data() + at, text, std::strlen(text) + 1);
}

// The runaway profile's tables run unterminated into the end of conventional memory.
void build_top_of_memory()
{
    for (std::uint32_t at = pc_top_mode_list; at < pc_top_oem_string; at += 2)
        store16(at, 0x0101);
    // The length of 16 leaves out the literal's terminating zero.
    std::memcpy(pc.memory.data() + pc_top_oem_string, "RUNAWAY OEM TEXT", 16);
}

}  // namespace

// With a granularity of 64 KB, window_a = 3 gives 3 * 64 * 1024 = 196608.
std::uint32_t pc_window_a_offset() { return pc.window_a * std::uint32_t(pc.profile.granularity_kb) * 1024; }

void pc_write_video(std::uint32_t offset, const std::uint8_t* source, std::size_t length)
{
    // An offset at or past the end drops the whole write and leaves dirty alone. Returning here
    // also keeps the subtraction below from wrapping.
    if (offset >= pc.video.size()) {
        ++pc.faults.window_overruns;
        return;
    }
    if (length > pc.video.size() - offset) {
        ++pc.faults.window_overruns;
        length = pc.video.size() - offset;
    }
    std::memcpy(pc.video.data() + offset, source, length);
    // pc_sync scans out at a retrace end only when this is set.
    pc.dirty = true;
}

void pc_read(std::uint32_t linear, void* destination, std::size_t length)
{
    auto* out = static_cast<std::uint8_t*>(destination);
    if (linear >= pc_memory_size || length > pc_memory_size - linear) {
        ++pc.faults.beyond_memory;
        // Bytes past the end read as 0xFF. For 8 bytes starting 3 below the end, inside is 3:
        // out[3] to out[7] are filled here and the loop copies the first 3.
        const std::size_t inside = linear >= pc_memory_size ? 0 : pc_memory_size - linear;
        std::memset(out + inside, 0xFF, length - inside);
        length = inside;
    }
    // Has to precede the copy, which takes the tick count from pc.memory.
    refresh_ticks(linear, length);
    while (length > 0) {
        std::size_t n = length;
        if (linear >= pc_window_a_base && linear < window_end) {
            n = std::min<std::size_t>(n, window_end - linear);
            const std::uint32_t offset = pc_window_a_offset() + (linear - pc_window_a_base);
            // Byte by byte, because the window can reach past the end of video memory, where reads
            // give 0xFF.
            for (std::size_t i = 0; i < n; ++i)
                out[i] = offset + i < pc.video.size() ? pc.video[offset + i] : 0xFF;
        } else {
            // Only a piece that starts below the window needs cutting; above it, RAM and ROM both
            // come from pc.memory.
            if (linear < pc_window_a_base)
                n = std::min<std::size_t>(n, pc_window_a_base - linear);
            std::memcpy(out, pc.memory.data() + linear, n);
        }
        out += n;
        linear += std::uint32_t(n);
        length -= n;
    }
}

void pc_write(std::uint32_t linear, const void* source, std::size_t length)
{
    const auto* in = static_cast<const std::uint8_t*>(source);
    if (linear >= pc_memory_size || length > pc_memory_size - linear) {
        ++pc.faults.beyond_memory;
        length = linear >= pc_memory_size ? 0 : pc_memory_size - linear;
    }
    while (length > 0) {
        std::size_t n = length;
        if (linear < pc_window_a_base) {
            n = std::min<std::size_t>(n, pc_window_a_base - linear);
            std::memcpy(pc.memory.data() + linear, in, n);
        } else if (linear < window_end) {
            // The loop moves on by n even when pc_write_video clips the piece.
            n = std::min<std::size_t>(n, window_end - linear);
            pc_write_video(pc_window_a_offset() + (linear - pc_window_a_base), in, n);
        } else if (linear < pc_rom_base) {
            n = std::min<std::size_t>(n, pc_rom_base - linear);
            std::memcpy(pc.memory.data() + linear, in, n);
        } else {
            // n is still the whole remainder, so a write that reaches ROM counts one fault and
            // ends the loop.
            ++pc.faults.rom_writes;   // ROM keeps its contents
        }
        in += n;
        linear += std::uint32_t(n);
        length -= n;
    }
}

void pc_build_memory()
{
    pc.memory.assign(pc_memory_size, 0);
    pc.memory[bda_video_mode] = 3;
    store16(bda_columns, 80);
    pc.memory[bda_rows] = 24;
    store16(bda_char_height, 16);

    const std::uint32_t rom = pc_rom_base;
    pc.memory[rom] = 0x55;
    pc.memory[rom + 1] = 0xAA;
    pc.memory[rom + 2] = 64;   // 64 x 512 bytes
    std::uint32_t at = rom + pc_rom_strings;
    const char* const texts[4] = {pc.profile.oem, pc.profile.vendor, pc.profile.product, pc.profile.revision};
    for (int i = 0; i < 4; ++i) {
        if (texts[i] == nullptr)
            continue;
        // An offset from the ROM's start, not a linear address. A null text takes no room and
        // leaves its entry untouched.
        pc.rom_texts[std::size_t(i)] = std::uint16_t(at - rom);
        put_string(at, texts[i]);
        at += std::uint32_t(std::strlen(texts[i])) + 1;
    }
    at = rom + pc_rom_mode_list;
    for (const pc_mode& m : pc.profile.modes) {
        store16(at, m.number);
        at += 2;
    }
    // The end mark; for a profile without modes it is the list's only entry.
    store16(at, 0xFFFF);
    std::memcpy(pc.memory.data() + rom + pc_rom_font_8x8, vga_font_8x8, sizeof vga_font_8x8);
    std::memcpy(pc.memory.data() + rom + pc_rom_font_8x14, vga_font_8x14, sizeof vga_font_8x14);
    std::memcpy(pc.memory.data() + rom + pc_rom_font_8x16, vga_font_8x16, sizeof vga_font_8x16);
    // The vectors of int 1Fh (upper half of the 8 x 8 set) and int 43h (the 8 x 8 set).
    store16(0x1F * 4, std::uint16_t(pc_rom_font_8x8 + 1024));
    // A vector is the offset word, then the segment word; font_pointer reads them back for BH = 0
    // and 1. The 1024 above skips 128 characters of 8 bytes.
    store16(0x1F * 4 + 2, pc_rom_segment);
    store16(0x43 * 4, std::uint16_t(pc_rom_font_8x8));
    store16(0x43 * 4 + 2, pc_rom_segment);
    if (pc.profile.table_place == pc_table_place::top_of_memory)
        build_top_of_memory();
}
