// sdl_backend.h -- the SDL back-end's own state. The VESA-side state and operations it carries with no
// work (sdl_helpers.cpp) are declared in vesa/vbe_interface.h, which only sdl/'s own files include.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vid.h"

struct SDL_Surface;

// The back-end's state, one record as the pacing's and the memory back-end's are.
struct sdl_state {
    SDL_Surface* surface;            // what SDL_SetVideoMode returned, from vid_set_mode to vid_shutdown; SDL's
    std::uint32_t requested_flags;   // the surface flags the last vid_set_mode asked for; tests compare them
    // When the surface cannot be written directly (it must be locked, or its rows are padded), the
    // library draws into this block and each present copies it into the locked surface row by row;
    // null otherwise.
    std::uint8_t* shadow_buffer;
    // The window system asked for the window to be painted again (SDL_VIDEOEXPOSE: it was uncovered,
    // restored or mapped) and no present or repaint has answered yet.
    bool exposed;
};
extern sdl_state sdl_screen;

// Whether the library may draw straight into the surface's pixels: no lock needed and rows not padded.
// When not, vid_set_mode gives the library a block of its own and vid_flip copies it in with
// sdl_copy_rows, row by row at the surface's pitch, under a lock.
bool sdl_surface_is_direct(const SDL_Surface* surface);
// Answers an expose: the surface, which holds what the window last showed whenever the demo waits
// (each wait hands its palette over first, and nothing draws during it), goes to the window again.
// The waits call it; a present answers an expose by itself.
void sdl_repaint_if_exposed();
void sdl_copy_rows(const std::uint8_t* from, SDL_Surface* to);

// Whether SDL started on no display that shows the window, with the cause in why (a clause that
// follows "Unable to init SDL: ": no display, or the one named does not answer); a driver the user
// asked for by name (SDL_VIDEODRIVER) always counts as shown. The probe fails then, as with no SDL.
// The platform's own check: sdl_display_posix.cpp (SDL's fallback drivers), sdl_display_windows.cpp.
bool sdl_display_missing(const char* driver, char* why, std::size_t size);
// Before SDL starts: on a scaled display (Windows, where the program declares itself aware of each
// display's scale), asks the SDL 1.2 layer to enlarge the window by sdl_window_scale (sdl_desktop.h),
// sharp, unless the user set SDL12COMPAT_WINDOW_SCALING. On Linux the scale is the user's to set.
void sdl_scale_window_for_display();
