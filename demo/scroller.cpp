// scroller.cpp -- the greetings line running right to left across the screen on a sine wave.
#include <cstdint>
#include <cstring>

#include "demo.h"
#include "gfx.h"

int sine_lookup(std::int32_t angle)
{
    // Wide enough that 180 - angle cannot overflow for any 32-bit angle.
    std::int64_t a = angle;
    if (a < 0)
        a = 180 - a;
    const int r = int(a % 360);
    if (r < 90)
        return sine_table[r];
    if (r < 180)
        return sine_table[180 - r];
    if (r < 270)
        return -sine_table[r - 180];
    return -sine_table[360 - r];
}

void sine_scroller_frame(const char* text, std::uint16_t first, std::int32_t divisor, std::int32_t phase,
                         std::uint16_t left_x, std::uint16_t baseline_y, std::uint16_t right_x, std::uint8_t update)
{
    const std::size_t length = std::strlen(text);
    const int cells = (int(right_x) - int(left_x)) / gfx_cell_width;
    for (int i = 0; i < cells; ++i) {
        if (std::size_t(first) + std::size_t(i) >= length)
            continue;
        const char glyph[2] = {text[first + i], '\0'};
        const int column = left_x + gfx_cell_width * i;
        const int colour = 15 - column / 50;
        const int lift = sine_lookup(phase - gfx_cell_width * i) / divisor;
        gfx_text(glyph, std::uint16_t(column), std::uint16_t(baseline_y - lift), std::uint16_t(colour), 0, update);
    }
}

void sine_scroller(const char* text, std::uint16_t start_x, std::uint16_t baseline_y, std::int32_t divisor,
                   std::uint8_t step, std::uint8_t redraw_interval)
{
    const std::size_t length = std::strlen(text);
    std::int32_t offset = 0;
    std::uint16_t first = 0;
    while (first < length) {
        if (offset % redraw_interval == 0) {
            gfx_clear(0, 0);
            // offset mod 22 added to the phase keeps each character's angle continuous when first advances.
            const std::int32_t within = offset % gfx_cell_width;
            sine_scroller_frame(text, first, divisor, offset + within, std::uint16_t(start_x - within + gfx_cell_width),
                                baseline_y, gfx_logical_width, 0);
            // Black bands hide the cells entering at the right and leaving at the left.
            gfx_fill_rect_raw(0, 0, gfx_cell_width, gfx_logical_height, 0, 0);
            gfx_fill_rect_raw(gfx_logical_width - gfx_cell_width, 0, gfx_cell_width, gfx_logical_height, 0, 0);
            gfx_update();
        }
        offset += step;
        if (offset % gfx_cell_width == 0) {
            ++first;
            demo_idle();
        }
    }
}

void demo_scroller()
{
    for (int i = 1; i <= 15; ++i) {
        const demo_colour blue = {{std::uint8_t(4 * i), std::uint8_t(16 * i)},
                                  {std::uint8_t(4 * i), std::uint8_t(16 * i)},
                                  {63, 255}};
        demo_set_color(std::uint8_t(i), blue);
    }
    sine_scroller(greetings_text, 0, 229, 6, 2, 1);
}
