// sdl_calls.h -- every SDL call the back-end makes, caught at link time (--wrap) and written down in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per call: the function's name and its arguments, e.g. "SDL_SetColors 8 252 252 252 1".
extern std::vector<std::string> sdl_calls;
// What each SDL_Flip showed: a hash of the surface's pixels and of its palette as SDL holds it.
struct sdl_shown {
    std::uint64_t frame_hash, palette_hash;
    std::int64_t at_ns;   // sdl_calls_now() when it was called
};
extern std::vector<sdl_shown> sdl_flips;
// Every call that paints the whole window, in order: 'F' SDL_Flip, 'C' SDL_SetColors (which repaints
// with the new palette), 'U' SDL_UpdateRect; with what the window shows after it (as sdl_shown).
struct sdl_paint {
    char kind;
    sdl_shown shown;
};
extern std::vector<sdl_paint> sdl_paints;
// The palette hash at each SDL_Delay, and whenever a test asks (sdl_palette_hash).
extern std::vector<std::uint64_t> sdl_delay_palettes;
// When true, SDL_Delay is written down but does not wait (the run's SDL calls stay the same).
extern bool sdl_calls_skip_delays;
// The time SDL_Flip and SDL_SetColors are noted at (a test's fake clock); null: 0.
extern std::int64_t (*sdl_calls_now)();
// When each SDL_SetColors was called, by sdl_calls_now.
extern std::vector<std::int64_t> sdl_set_colors_at;
// SDL_GetTicks answers this, so that every run seeds the demo alike.
extern std::uint32_t sdl_calls_ticks;

// FNV-1a over the lines, and a hash of the screen surface's palette now.
std::uint64_t sdl_calls_hash(const std::vector<std::string>& lines);
std::uint64_t sdl_palette_hash();
