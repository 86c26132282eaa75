// stars.cpp -- the star field: 50 stars streaming right to left at eight speeds, positions in eighths of a pixel.
#include <cstdlib>

#include "demo.h"
#include "gfx.h"

namespace {

// Random row and speed of a star entering anew; two draws, row first.
void star_pick(star& s)
{
    s.y = std::uint16_t(std::rand() % star_range_y);
    s.speed = std::uint8_t(std::rand() % 8 + 1);
}

}  // namespace

void star_field_init(star (&field)[star_count])
{
    for (star& s : field) {
        s.x = std::uint16_t(std::rand() % star_range_x);
        star_pick(s);
    }
}

void star_field_move(star (&field)[star_count], std::uint8_t factor)
{
    for (star& s : field) {
        s.x = std::uint16_t(s.x - s.speed * factor);
        // One unsigned test catches the stars that wrapped below 0 and the ones set up in 5625 to 5631.
        if (s.x > star_reentry_x) {
            s.x = star_reentry_x;
            star_pick(s);
        }
    }
}

void star_field_draw(const star (&field)[star_count])
{
    for (const star& s : field)
        gfx_fill_square(std::uint16_t(s.x / 8), s.y, std::uint8_t(s.speed / 4 + 3), s.speed);
}
