// vbe.h -- the VESA back-end's own state, the layouts of the BIOS blocks it reads, and its operations
// beside the video-library contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_platform.h"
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

// State between the mode set and shutdown.
extern std::uint8_t vbe_saved_bios_mode;   // BIOS mode found by the last mode set; 3 before any
extern std::uint32_t vbe_bank_size;        // bytes per bank (the window granularity); 0 in linear modes
extern std::uint16_t vbe_bank_count;       // whole banks in one frame; 0 in linear modes
extern std::uint32_t vbe_bank_remainder;   // bytes of the last, partial bank; 0 in linear modes
extern std::uint16_t vbe_current_bank;     // the bank vbe_set_bank last selected
extern std::uint16_t vbe_lfb_selector;     // descriptor of the mapped linear frame buffer; 0 when none
extern std::uint32_t vbe_lfb_address;      // physical base of the linear frame buffer, which the mapping reads

// True when a VBE call came back with AH = 0, the only test any VBE result gets.
inline bool vbe_succeeded(const dos_regs& r) { return (r.eax >> 8 & 0xFF) == 0; }
// Points ES:DI at the transfer area, as every VBE call with a buffer wants it.
void vbe_point_at_transfer_area(dos_regs& r);

// segment x 16 + offset; 0 when both are 0. The probe uses it for every pointer in the controller block.
std::uint32_t vbe_real_to_linear(std::uint16_t segment, std::uint16_t offset);
// A heap copy of the zero-terminated string at the real-mode address, or null for 0:0 or no memory.
// A string still unterminated at the end of conventional memory ends there.
char* vbe_copy_real_string(std::uint16_t segment, std::uint16_t offset);
// 4F01h for the mode into the transfer area, then 256 bytes into destination; 0, or 1 when the call
// failed and destination is untouched. The probe and the mode set fill vbe_mode_info_block with it.
int vbe_get_mode_info(std::uint16_t mode, std::uint8_t* destination);
// The mode number of the first table row of that size and depth (32 counted as 24), or 0xFFFF.
std::uint16_t vbe_find_mode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp);
// 4F02h with BX = mode; with a block, its 19 bytes go to the transfer area at ES:DI first. 0, or 3.
int vbe_set_mode(std::uint16_t mode, const crtc_block* crtc);
// Moves windows A and B to the bank (4F05h twice); the results are not looked at.
void vbe_set_bank(std::uint16_t bank);
// The current BIOS video mode (int 10h AH = 0Fh); the mode set saves it for shutdown.
std::uint8_t vbe_bios_get_mode();
// int 10h AH = 00h with AL = mode; shutdown gives the display back with it.
void vbe_bios_set_mode(std::uint8_t mode);
// Returns at the start of a vertical retrace; called during one, it waits for the next.
void vbe_wait_retrace();

// Helpers and probes of the library's interface beyond the contract, which nothing in the demo calls.
// Returns when the display has just been disabled outside a vertical retrace.
void vid_wait_display_blank();
// 0500h when SystemRoot is set in one of its spellings, else the version a running Windows reports
// through int 2Fh AX = 160Ah, else 0.
std::uint16_t vid_windows_version();
// 1 when EFLAGS bit 21 can be flipped (the processor identification instruction exists), else 0.
int vid_cpuid_present();
// 1 with the leaf-1 signature and feature flags stored, or 0 with nothing stored.
int vid_cpuid_features(std::uint32_t& signature, std::uint32_t& features);
