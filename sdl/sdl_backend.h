// sdl_backend.h -- the SDL back-end's own state; the VESA-side state and operations it carries with no
// work are declared in vesa/vbe_interface.h.
#pragma once

#include <cstdint>

#include "vbe_interface.h"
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
