// vbe_interface.h -- the VESA library's state and operations beyond the contract, which the VESA back-end
// defines with their work and the SDL back-end as do-nothing stand-ins.
#pragma once

#include <cstdint>

#include "vid.h"

// State between the mode set and shutdown; the SDL back-end keeps every field at 0.
extern std::uint8_t vbe_saved_bios_mode;   // BIOS mode found by the last mode set; 3 before any
extern std::uint32_t vbe_bank_size;        // bytes per bank (the window granularity); 0 in linear modes
extern std::uint16_t vbe_bank_count;       // whole banks in one frame; 0 in linear modes
extern std::uint32_t vbe_bank_remainder;   // bytes of the last, partial bank; 0 in linear modes
extern std::uint16_t vbe_current_bank;     // the bank vbe_set_bank last selected
extern std::uint16_t vbe_lfb_selector;     // descriptor of the mapped linear frame buffer; 0 when none
extern std::uint32_t vbe_lfb_address;      // physical base of the linear frame buffer, which the mapping reads

// The operations below do no work under SDL: each returns 0 (or a null pointer), but for
// vbe_real_to_linear and vid_windows_version, which compute their answers there too. Under SDL only
// vbe_bios_get_mode is called.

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

// What both back-ends' vid_set_mode do first: the banks forgotten and the BIOS mode saved for shutdown.
inline void vbe_begin_mode_set()
{
    vbe_bank_size = 0;
    vbe_bank_count = 0;
    vbe_bank_remainder = 0;
    vbe_current_bank = 0;
    vbe_saved_bios_mode = vbe_bios_get_mode();
}

// Helpers and probes of the library's interface beyond the contract, which nothing in the demo calls.
// Returns when the display has just been disabled outside a vertical retrace.
void vid_wait_display_blank();
// 0500h when SystemRoot is set in one of its spellings, else the version a running Windows reports
// through int 2Fh AX = 160Ah, else 0 (under SDL, with no int 2Fh to ask: 0400h).
std::uint16_t vid_windows_version();
// 1 when EFLAGS bit 21 can be flipped (the processor identification instruction exists), else 0.
int vid_cpuid_present();
// 1 with the leaf-1 signature and feature flags stored, or 0 with nothing stored.
int vid_cpuid_features(std::uint32_t& signature, std::uint32_t& features);
