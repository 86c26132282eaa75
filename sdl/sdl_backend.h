// sdl_backend.h -- the SDL back-end's own state and the VESA-side operations it carries with no work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vid.h"

struct SDL_Surface;

// The surface SDL_SetVideoMode returned, held from vid_set_mode to vid_shutdown; SDL owns it.
extern SDL_Surface* screen_surface;

// The surface flags the last vid_set_mode asked SDL_SetVideoMode for; tests compare them.
extern std::uint32_t sdl_requested_flags;

// Whether the library may draw straight into the surface's pixels: no lock needed and rows not padded.
// When not, vid_set_mode gives the library a block of its own and vid_flip copies it in with
// sdl_copy_rows, row by row at the surface's pitch, under a lock.
bool sdl_surface_is_direct(const SDL_Surface* surface);
void sdl_copy_rows(const std::uint8_t* from, SDL_Surface* to);

// Whether SDL started on no display that shows the window, with the cause in why; a driver the user
// asked for by name (SDL_VIDEODRIVER) always counts as shown. The probe fails then, as with no SDL.
// The platform's own check: sdl_display.cpp (SDL's fallback drivers), sdl_display_windows.cpp.
bool sdl_display_missing(const char* driver, char* why, std::size_t size);

// The VESA back-end's library-wide state; it stays 0 under SDL.
extern std::uint32_t vbe_bank_size;
extern std::uint16_t vbe_bank_count;
extern std::uint32_t vbe_bank_remainder;
extern std::uint16_t vbe_current_bank;
extern std::uint8_t vbe_saved_bios_mode;
extern std::uint16_t vbe_lfb_selector;
extern std::uint32_t vbe_lfb_address;

// The VESA back-end's internal operations, present here with no work; only vbe_bios_get_mode is called.
std::uint8_t vbe_bios_get_mode();
void vbe_bios_set_mode(std::uint8_t mode);
void vbe_set_bank(std::uint16_t bank);
void vbe_wait_retrace();
char* vbe_copy_real_string(std::uint16_t segment, std::uint16_t offset);
int vbe_set_mode(std::uint16_t mode, const crtc_block* crtc);
std::uint16_t vbe_find_mode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp);
int vbe_get_mode_info(std::uint16_t mode, std::uint8_t* destination);
// segment x 16 + offset, 0 when both are 0.
std::uint32_t vbe_real_to_linear(std::uint16_t segment, std::uint16_t offset);

// Helpers and probes of the library's interface beyond the contract, which nothing in the demo calls.
void vid_wait_display_blank();
int vid_cpuid_present();
int vid_cpuid_features(std::uint32_t& signature, std::uint32_t& features);
// 0x0500 when SystemRoot is set in any of its three spellings, else 0x0400.
std::uint16_t vid_windows_version();
