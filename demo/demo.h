// demo.h -- the demo: its entry, the palette helpers every scene uses and the scenes in their order.
#pragma once

#include <cstdint>

// A colour in both builds' units: [0] 6-bit DAC units, [1] 8-bit units.
struct demo_colour {
    std::uint8_t r[2], g[2], b[2];
};

// The running build's value of a constant given in both units.
std::uint8_t per_build(std::uint8_t dos_value, std::uint8_t sdl_value);
// Sets palette entry index to the running build's column of the colour.
void demo_set_color(std::uint8_t index, const demo_colour& colour);

// The start palette, entries 0 to 14.
extern const demo_colour start_palette[15];

// Fades palette entry 8 in over 64 steps, holds, fades it out over 64 steps, then clears and presents.
void card_fade(std::uint16_t in_delay, std::uint16_t hold, std::uint16_t out_delay, std::uint8_t present_early);

// The scenes, in the order the demo runs them.
void demo_start_up();
void demo_title_cards();
void demo_end();

// Runs the whole demo from gfx_init to the closing message; returns the exit status.
int demo_main();
