// flight.cpp -- the flight over the two ridges under the star field, slowing in steps to a stop; sets up the scene state.
#include "demo.h"
#include "gfx.h"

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
    star_field_move(scene.stars, scene.star_speed);
    ridge_scroll(scene.far_ridge, far_ridge_count, far_low, far_high, far_step, scene.far_ridge_speed);
    ridge_scroll(scene.near_ridge, near_ridge_count, near_low, near_high, near_step, scene.near_ridge_speed);
    // Near over far, both over the stars.
    star_field_draw(scene.stars);
    ridge_draw(scene.far_ridge, far_ridge_count, far_ridge_colour);
    ridge_draw(scene.near_ridge, near_ridge_count, near_ridge_colour);
}

void flight_set_up()
{
    star_field_init(scene.stars);
    ridge_init(scene.far_ridge, far_ridge_count, far_low, far_high, far_step);
    ridge_init(scene.near_ridge, near_ridge_count, near_low, near_high, near_step);
}

void demo_flight()
{
    flight_set_up();

    for (std::uint16_t frame = 1; frame <= 299; ++frame) {
        flight_frame_draw();
        gfx_update();
        for (const speed_step& s : speed_schedule)
            if (s.after_frame == frame) {
                scene.star_speed = s.stars;
                scene.far_ridge_speed = s.far;
                scene.near_ridge_speed = s.near;
            }
        if (frame % 40 == 0)
            demo_idle();
        gfx_delay(55);
    }
    gfx_delay(2000);
}
