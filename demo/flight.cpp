// flight.cpp -- the flight over the two ridges under the star field, slowing in steps to a stop; owns the scene state.
#include "demo.h"
#include "gfx.h"

star stars[star_count];
ridge_segment far_ridge[far_ridge_count + 1];
ridge_segment near_ridge[near_ridge_count + 1];
std::uint8_t star_speed = 4;
std::uint8_t far_ridge_speed = 3;
std::uint8_t near_ridge_speed = 7;

namespace {

struct speed_step {
    std::uint16_t after_frame;
    std::uint8_t stars, far, near;
};

// After each of these frames has been presented the three speeds step down.
constexpr speed_step speed_schedule[] = {
    {258, 3, 2, 6}, {265, 2, 2, 5}, {272, 2, 2, 4}, {279, 1, 1, 3}, {286, 1, 1, 2}, {293, 0, 0, 1}, {299, 0, 0, 0},
};

constexpr std::uint8_t far_low = 30, far_high = 220, far_step = 20;
constexpr std::uint8_t near_low = 16, near_high = 90, near_step = 12;

}  // namespace

void flight_frame_draw()
{
    gfx_clear(0, 0);
    star_field_move(stars, star_speed);
    ridge_scroll(far_ridge, far_ridge_count, far_low, far_high, far_step, far_ridge_speed);
    ridge_scroll(near_ridge, near_ridge_count, near_low, near_high, near_step, near_ridge_speed);
    // Near over far, both over the stars.
    star_field_draw(stars);
    ridge_draw(far_ridge, far_ridge_count, far_ridge_colour);
    ridge_draw(near_ridge, near_ridge_count, near_ridge_colour);
}

void demo_flight()
{
    star_field_init(stars);
    ridge_init(far_ridge, far_ridge_count, far_low, far_high, far_step);
    ridge_init(near_ridge, near_ridge_count, near_low, near_high, near_step);

    for (std::uint16_t frame = 1; frame <= 299; ++frame) {
        flight_frame_draw();
        gfx_update();
        for (const speed_step& s : speed_schedule)
            if (s.after_frame == frame) {
                star_speed = s.stars;
                far_ridge_speed = s.far;
                near_ridge_speed = s.near;
            }
        if (frame % 40 == 0)
            demo_idle();
        gfx_delay(55);
    }
    gfx_delay(2000);
}
