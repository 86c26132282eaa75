// figures.cpp -- the large figure and the escort, built from clipped rectangles that are fractions of one size.
#include "demo.h"
#include "gfx.h"

namespace {

constexpr std::uint16_t body = 12;
constexpr std::uint16_t detail = 11;

}  // namespace

void large_figure_draw(std::int32_t x, std::int32_t y, std::uint16_t size)
{
    const std::int32_t d = size;
    gfx_fill_rect(x - d / 2, y - d / 60, d, d / 30, body, 0);                  // wing bar
    gfx_fill_rect(x - d / 2, y - d / 30, d / 30, d / 15, body, 0);             // left fin
    gfx_fill_rect(x + d / 2 - d / 30, y - d / 30, d / 30, d / 15, body, 0);    // right fin
    gfx_fill_rect(x - d / 80, y - d / 4, d / 40, d / 4, body, 0);              // mast
    gfx_fill_rect(x - d / 4, y, d / 2, d / 6, body, 0);                        // body
    gfx_fill_rect(x - d / 4, y - d / 18, d / 2, d / 18, body, 0);              // top of the body
    gfx_fill_rect(x - d / 8, y - d / 10, d / 4, d / 10, body, 0);              // cockpit block
    gfx_fill_rect(x - d / 5, y, d / 8, d / 8, detail, 0);                      // left red square
    gfx_fill_rect(x + d / 5 - d / 8, y, d / 8, d / 8, detail, 0);              // right red square
    gfx_fill_rect(x - d / 6, y + d / 6, d / 10, d / 40, body, 0);              // left foot
    gfx_fill_rect(x + d / 6 - d / 10, y + d / 6, d / 10, d / 40, body, 0);     // right foot
}

void escort_draw(std::int32_t x, std::int32_t y, std::uint16_t size)
{
    const std::int32_t d = size;
    gfx_fill_rect(x - d / 2, y - d / 40, d, d / 20, body, 0);     // horizontal bar
    gfx_fill_rect(x - d / 40, y - d / 2, d / 20, d, body, 0);     // vertical bar
    gfx_fill_rect(x - d / 4, y - d / 4, d / 2, d / 2, body, 0);   // centre square
    gfx_fill_rect(x - d / 6, y - d / 6, d / 3, d / 3, detail, 0); // red inner square
}
