// pc_bios.cpp -- the VGA BIOS (int 10h AH = 00h, 0Fh, AX = 1130h), the wait service (int 15h AH = 86h)
// and the multiplex interrupt's Windows query (int 2Fh AX = 160Ah).
#include <cstring>

#include "pc_bios.h"
#include "pc_bus.h"
#include "pc_clock.h"
#include "pc_monitor.h"

namespace {

constexpr std::uint32_t text_memory = 0xB8000;
constexpr std::uint32_t carry_flag = 0x0001;

void set_ax(dos_regs& r, std::uint16_t ax) { r.eax = (r.eax & 0xFFFF0000u) | ax; }
void set_ah(dos_regs& r, std::uint8_t ah) { r.eax = (r.eax & 0xFFFF00FFu) | std::uint32_t(ah) << 8; }
// The register with its low 16 bits replaced (the block is packed: its fields take no references).
std::uint32_t with_low16(std::uint32_t reg, std::uint16_t v) { return (reg & 0xFFFF0000u) | v; }

pc_display mode_13h_display()
{
    pc_display d{};
    d.graphics = true;
    d.width = 320;
    d.height = 200;
    d.bpp = 8;
    d.bytes_per_line = 320;
    d.bios_mode = 0x13;
    d.timing = pc_vga_timing(0);
    return d;
}

void set_bios_mode(std::uint8_t al)
{
    const std::uint8_t mode = al & 0x7F;
    // Bit 7 keeps video memory as it is.
    const bool clear = (al & 0x80) == 0;
    pc_display d = mode == 0x13 ? mode_13h_display() : pc_text_display();
    d.bios_mode = mode;
    pc_set_display(d, clear);
}

// AX = 1130h: ES:BP points at a ROM font; CX = bytes per character, DL = rows - 1.
void font_pointer(dos_regs& r)
{
    const std::uint8_t which = std::uint8_t(r.ebx >> 8);
    std::uint32_t offset = pc_rom_empty_table;
    std::uint32_t segment = pc_rom_segment;
    switch (which) {
    case 0:   // the int 1Fh and int 43h vectors
    case 1: {
        std::uint8_t vector[4];
        pc_read((which == 0 ? 0x1F : 0x43) * 4u, vector, 4);
        offset = std::uint32_t(vector[0] | vector[1] << 8);
        segment = std::uint32_t(vector[2] | vector[3] << 8);
        break;
    }
    case 2: offset = pc_rom_font_8x14; break;
    case 3: offset = pc_rom_font_8x8; break;
    case 4: offset = pc_rom_font_8x8 + 1024; break;
    case 6: offset = pc_rom_font_8x16; break;
    default: break;   // 5 and 7, the 9-dot alternates: an empty table
    }
    r.es = std::uint16_t(segment);
    r.ebp = with_low16(r.ebp, std::uint16_t(offset));
    r.ecx = with_low16(r.ecx, 16);
    r.edx = (r.edx & 0xFFFFFF00u) | 24;
}

}  // namespace

pc_display pc_text_display()
{
    pc_display d{};
    d.graphics = false;
    d.width = 80;
    d.height = 25;
    d.bpp = 4;
    d.bytes_per_line = 160;
    d.bios_mode = 3;
    d.timing = pc_vga_timing(0);
    return d;
}

void pc_set_display(const pc_display& d, bool clear)
{
    pc_sync();
    pc.display = d;
    pc.display.timing.origin_ns = pc_now();
    pc.window_a = pc.window_b = 0;
    if (clear) {
        std::memset(pc.video.data(), 0, pc.video.size());
        if (!d.graphics)
            for (std::uint32_t i = 0; i < 80 * 25; ++i) {
                pc.memory[text_memory + 2 * i] = ' ';
                pc.memory[text_memory + 2 * i + 1] = 0x07;
            }
    }
    pc.memory[0x449] = d.bios_mode;
    pc_load_default_palette();
    pc.last_status = 0xFF;
    pc_display_changed();
}

void pc_int10(dos_regs& r)
{
    const std::uint8_t ah = std::uint8_t(r.eax >> 8);
    const std::uint16_t ax = std::uint16_t(r.eax);
    if (ah == 0x4F) {
        pc_vbe(r);
    } else if (ah == 0x00) {
        set_bios_mode(std::uint8_t(r.eax));
    } else if (ah == 0x0F) {
        // AL = mode, AH = columns, BH = page.
        const std::uint8_t columns = pc.display.graphics ? std::uint8_t(pc.display.width / 8) : 80;
        set_ax(r, std::uint16_t(columns << 8 | pc.memory[0x449]));
        r.ebx &= 0xFFFF00FFu;
    } else if (ax == 0x1130) {
        font_pointer(r);
    }
}

void pc_int15(dos_regs& r)
{
    if (std::uint8_t(r.eax >> 8) != 0x86) {
        set_ah(r, 0x86);
        r.flags |= carry_flag;
        return;
    }
    const std::uint32_t us = (r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF);
    const std::uint64_t start = pc_now();
    pc_record_bios_wait(pc.recorder, start, us);
    pc_sleep_until(start + std::uint64_t(us) * 1000);
    set_ah(r, 0);
    r.flags &= ~carry_flag;
}

void pc_int2f(dos_regs& r)
{
    if (std::uint16_t(r.eax) != 0x160A || pc.profile.windows_version == 0)
        return;
    // A running Windows answers AX = 0, BX = its version, CX = 3 for enhanced mode.
    set_ax(r, 0);
    r.ebx = with_low16(r.ebx, pc.profile.windows_version);
    r.ecx = with_low16(r.ecx, 3);
}
