// palette.cpp -- the start palette and the choice of palette units between the two builds.
#include "demo.h"
#include "gfx.h"

const demo_colour start_palette[15] = {
    {{0, 0}, {0, 0}, {0, 0}},          // background
    {{8, 32}, {8, 32}, {8, 32}},       // stars of speeds 1 to 7: a grey ramp
    {{16, 64}, {16, 64}, {16, 64}},
    {{24, 96}, {24, 96}, {24, 96}},
    {{32, 128}, {32, 128}, {32, 128}},
    {{40, 160}, {40, 160}, {40, 160}},
    {{48, 192}, {48, 192}, {48, 192}},
    {{56, 224}, {56, 224}, {56, 224}},
    {{63, 255}, {63, 255}, {63, 255}}, // all text; stars of speed 8
    {{5, 20}, {15, 60}, {30, 120}},    // far ridge
    {{5, 20}, {30, 120}, {40, 160}},   // near ridge
    {{63, 255}, {0, 0}, {0, 0}},       // figure details
    {{20, 80}, {50, 200}, {60, 240}},  // figure bodies
    {{60, 255}, {60, 255}, {60, 255}}, // flash
    {{0, 0}, {0, 0}, {0, 0}},          // black wipes
};

std::uint8_t per_build(std::uint8_t dos_value, std::uint8_t sdl_value)
{
    return vid_build.palette_column == 0 ? dos_value : sdl_value;
}

void demo_set_color(std::uint8_t index, const demo_colour& c)
{
    const int column = vid_build.palette_column;
    gfx_set_color(index, c.r[column], c.g[column], c.b[column]);
}

void demo_set_grey(std::uint8_t index, std::uint8_t dos_value, std::uint8_t sdl_value)
{
    const std::uint8_t v = per_build(dos_value, sdl_value);
    gfx_set_color(index, v, v, v);
}

void demo_idle()
{
    if (vid_build.calls_idle)
        gfx_idle();
}
