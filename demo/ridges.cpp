// ridges.cpp -- terrain ridges: rows of equal bars on the bottom of the screen whose heights walk at random.
#include <cstdlib>

#include "demo.h"
#include "gfx.h"

namespace {

// One random height step, (r mod step) - step / 2.
int ridge_delta(std::uint8_t step) { return std::rand() % step - step / 2; }

int ridge_clamp(int v, std::uint8_t low, std::uint8_t high)
{
    if (v > high)
        return high;
    if (v < low)
        return low;
    return v;
}

std::uint16_t nominal_x(int i, std::uint8_t count) { return std::uint16_t(i * gfx_logical_width / count); }

}  // namespace

void ridge_init(ridge_segment* ridge, std::uint8_t count, std::uint8_t low, std::uint8_t high, std::uint8_t step)
{
    const std::uint8_t w = std::uint8_t(gfx_logical_width / count);
    ridge[count].x = 0;
    // The first height is the middle of the span, not of the bounds, and is deliberately left unclamped.
    ridge[0].height = std::uint8_t((high - low) / 2);
    ridge[0].x = 0;
    ridge[0].width = w;
    for (int i = 1; i < count; ++i) {
        ridge[i].height = std::uint8_t(ridge_clamp(ridge[i - 1].height + ridge_delta(step), low, high));
        ridge[i].x = nominal_x(i, count);
        ridge[i].width = w;
    }
}

void ridge_scroll(ridge_segment* ridge, std::uint8_t count, std::uint8_t low, std::uint8_t high, std::uint8_t step,
                  std::uint8_t speed)
{
    const std::uint8_t w = std::uint8_t(gfx_logical_width / count);
    ridge_segment& entry = ridge[count];
    if (ridge[0].x == 0)
        entry.height = std::uint8_t(ridge_clamp(ridge[0].height + ridge_delta(step), low, high));
    for (int i = 0; i < count; ++i)
        ridge[i].x = std::uint16_t(ridge[i].x + speed);
    // The leftmost bar always starts at column 0 while it slides out.
    ridge[count - 1].width = std::uint8_t(gfx_logical_width - ridge[count - 1].x);
    if (ridge[0].x >= w) {
        for (int i = 0; i < count; ++i) {
            ridge[i].x = nominal_x(i, count);
            if (i < count - 1)
                ridge[count - 1 - i].height = ridge[count - 2 - i].height;
            ridge[i].width = w;
        }
        ridge[0].height = entry.height;
    }
}

void ridge_draw(ridge_segment* ridge, std::uint8_t count, std::uint16_t colour)
{
    // The entry record fills the gap that opens at the right edge as segment 0 moves away from it.
    ridge[count].width = std::uint8_t(ridge[0].x);
    for (int i = 0; i <= count; ++i) {
        const ridge_segment& s = ridge[i];
        gfx_fill_rect_raw(std::uint16_t(gfx_logical_width - s.x - s.width), std::uint16_t(ground_row - s.height), s.width,
                          s.height, colour, 0);
    }
}
