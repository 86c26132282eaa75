// flash.cpp -- the white flash from where the large figure ended, the full-screen fill, the black wipes and the last dot.
#include "demo.h"
#include "gfx.h"

namespace {

constexpr std::uint16_t flash_colour = 13;
constexpr std::uint16_t wipe_colour = 14;

struct ridge_brightening {
    std::int32_t frame;
    std::uint8_t index;
    demo_colour colour;
};

// The ridges brighten with the sky, alternately, at the start of these frames.
constexpr ridge_brightening ridge_steps[] = {
    {25, 9, {{10, 40}, {20, 80}, {35, 140}}},   {40, 10, {{10, 40}, {35, 140}, {45, 180}}},
    {55, 9, {{15, 60}, {25, 100}, {40, 160}}},  {70, 10, {{15, 60}, {40, 160}, {50, 200}}},
    {85, 9, {{20, 80}, {30, 120}, {50, 200}}},  {100, 10, {{20, 80}, {30, 120}, {63, 255}}},
    {115, 9, {{30, 120}, {40, 160}, {63, 255}}},
};

}  // namespace

void flash_frame_draw(std::uint16_t frame)
{
    const std::int32_t x = scene.large_figure.x;
    const std::int32_t y = scene.large_figure.y;
    const std::int32_t f = frame;
    if (f > 64)
        demo_set_grey(0, std::uint8_t(f - 64), std::uint8_t(4 * (f - 64)));
    demo_set_grey(16, std::uint8_t(frame >> 1), std::uint8_t(2 * f));
    for (const ridge_brightening& r : ridge_steps)
        if (r.frame == f)
            demo_set_color(r.index, r.colour);
    gfx_fill_rect(x - f * f / 6, y - (frame >> 2), f * f / 3, frame >> 1, flash_colour, 0);
    gfx_fill_rect(x - f * f / 10, y - (frame >> 1), f * f / 5, f, flash_colour, 0);
    if (f > 40) {
        const std::int32_t t = std::uint8_t(f - 40);
        const std::int32_t tt = t * t;
        gfx_fill_rect(x - tt / 6, y - tt / 30, tt / 3, tt / 15, flash_colour, 0);
        gfx_fill_rect(x - tt / 10, y - tt / 20, tt / 5, tt / 10, flash_colour, 0);
    }
}

namespace {

void full_screen_fill()
{
    gfx_delay(500);
    demo_idle();
    gfx_clear(wipe_colour, 0);
    gfx_fill_rect_raw(0, 0, gfx_logical_width, gfx_logical_height, flash_colour, 1);
}

// From top and bottom towards the middle row, then from left and right towards the middle column.
void wipes()
{
    for (int f = 0; f <= 47; ++f) {
        gfx_fill_rect_raw(0, 0, gfx_logical_width, std::uint16_t(5 * f + 1), wipe_colour, 0);
        gfx_fill_rect_raw(0, std::uint16_t(gfx_logical_height - 1 - 5 * f), gfx_logical_width, std::uint16_t(5 * f + 1), wipe_colour, 0);
        gfx_update();
    }
    for (int f = 0; f <= 69; ++f) {
        gfx_fill_rect_raw(0, 0, std::uint16_t(5 * f + 5), gfx_logical_height, wipe_colour, 0);
        gfx_fill_rect_raw(std::uint16_t(gfx_logical_width - 1 - 5 * f), 0, std::uint16_t(5 * f + 1), gfx_logical_height, wipe_colour, 0);
        gfx_update();
    }
}

// The dot fades by its palette entry alone; nothing is presented.
void dot_fade()
{
    for (int step = 0; step < 64; ++step) {
        demo_set_grey(std::uint8_t(flash_colour), std::uint8_t(63 - step), std::uint8_t(4 * (63 - step)));
        gfx_delay(15);
    }
    gfx_delay(2100);
}

}  // namespace

void demo_flash()
{
    // Nothing is cleared between frames: the rectangles pile up over the approach's last frame.
    for (std::uint16_t frame = 0; frame <= 127; ++frame) {
        flash_frame_draw(frame);
        gfx_update();
    }
    full_screen_fill();
    wipes();
    dot_fade();
}
