// vbe.h -- the VESA back-end's own blocks, the layouts of the BIOS blocks it reads and the helpers of
// its BIOS calls; its state and operations beside the contract are in vbe_interface.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_platform.h"
#include "vbe_interface.h"
#include "vid.h"

// VbeInfoBlock, as function 4F00h returns it (offsets in bytes, little-endian).
constexpr std::size_t vib_size = 512;
constexpr std::size_t vib_signature = 0;          // 4 letters, "VESA"
constexpr std::size_t vib_version_minor = 4;
constexpr std::size_t vib_version_major = 5;
constexpr std::size_t vib_oem_string = 6;         // real-mode pointer: offset, then segment
constexpr std::size_t vib_mode_list = 14;         // real-mode pointer to 16-bit mode numbers ending in FFFFh
constexpr std::size_t vib_total_memory = 18;      // u16, in 64 KB units
constexpr std::size_t vib_vendor_name = 22;       // VBE 2.0 pointers
constexpr std::size_t vib_product_name = 26;
constexpr std::size_t vib_product_revision = 30;

// ModeInfoBlock, as function 4F01h returns it.
constexpr std::size_t mib_size = 256;
constexpr std::size_t mib_win_granularity = 4;    // u16, in KB
constexpr std::size_t mib_x_resolution = 18;
constexpr std::size_t mib_y_resolution = 20;
constexpr std::size_t mib_bits_per_pixel = 25;
constexpr std::size_t mib_rsvd_mask_size = 37;
constexpr std::size_t mib_phys_base = 40;         // u32, physical address of the linear frame buffer

// 4F02h mode number flags.
constexpr std::uint16_t vbe_mode_linear = 0x4000;
constexpr std::uint16_t vbe_mode_crtc = 0x0800;
// The VGA 320 x 200 x 8 mode, presented as one copy.
constexpr std::uint16_t vga_mode_13h = 0x13;
// Physical address of the VGA window that banked modes and mode 13h are written through.
constexpr std::uint32_t vga_window_a = 0xA0000;

inline std::uint16_t vbe_load_le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t vbe_load_le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The library's copies of the last VbeInfoBlock and ModeInfoBlock; the mode set and the present read them.
extern std::uint8_t vbe_controller_block[vib_size];
extern std::uint8_t vbe_mode_info_block[mib_size];

// True when a VBE call came back with AH = 0, the only test any VBE result gets.
inline bool vbe_succeeded(const dos_regs& r) { return (r.eax >> 8 & 0xFF) == 0; }
// Points ES:DI at the transfer area, as every VBE call with a buffer wants it.
void vbe_point_at_transfer_area(dos_regs& r);
