// approach.cpp -- the large figure comes down over the still landscape, shrinking; three escorts follow and close in.
#include "demo.h"
#include "gfx.h"

namespace {

// Above the tallest far-ridge bar nothing but the sky needs redrawing while the figure is high.
void sky_band_draw()
{
    const int band_rows = ground_row - scene.highest_ridge;
    gfx_fill_rect_raw(0, 0, gfx_logical_width, std::uint16_t(band_rows), 0, 0);
    // A star on the band's last row + 1 is still drawn, although the fill ended a row above it.
    for (const star& s : scene.stars)
        if (s.y < band_rows + 1)
            gfx_fill_square(std::uint16_t(s.x / 8), s.y, std::uint8_t(s.speed / 4 + 3), s.speed);
}

void whole_draw()
{
    gfx_clear(0, 0);
    star_field_draw(scene.stars);
    ridge_draw(scene.far_ridge, far_ridge_count, far_ridge_colour);
    ridge_draw(scene.near_ridge, near_ridge_count, near_ridge_colour);
}

void escorts_draw_and_move(std::uint16_t frame)
{
    for (figure& e : scene.escorts) {
        escort_draw(e.x, e.y, std::uint16_t(e.size));
        e.y += (298 - frame) / 26;
        if (e.size > 2)
            --e.size;
        if (frame % 2 == 0 && frame > 133)
            ++e.x;
    }
    if (frame % 2 == 0 && frame > 212) {
        --scene.escorts[0].y;
        ++scene.escorts[2].y;
    }
    scene.escorts[0].x += 2;
    scene.escorts[2].x -= 2;
}

void large_figure_move(std::uint16_t frame)
{
    figure& f = scene.large_figure;
    if (frame % 2 == 0)
        ++f.x;
    f.y += (199 - frame) / 37 + 1;
    if (f.size > 8)
        f.size -= 4 * (199 - frame) / 57 + 1;
}

}  // namespace

void approach_frame_draw(std::uint16_t frame)
{
    const figure& f = scene.large_figure;
    const std::int32_t reach = f.size / 6 + f.y + f.y / 40;
    if (reach < ground_row - scene.highest_ridge)
        sky_band_draw();
    else
        whole_draw();
    // Every figure is drawn where the frame began; the moves come after.
    large_figure_draw(f.x, f.y, std::uint16_t(f.size));
    if (frame > 99)
        escorts_draw_and_move(frame);
}

void demo_approach()
{
    // The entry record counts too: ridge_draw draws it.
    for (const ridge_segment& s : scene.far_ridge)
        if (s.height > scene.highest_ridge)
            scene.highest_ridge = s.height;

    for (std::uint16_t frame = 0; frame <= 251; ++frame) {
        approach_frame_draw(frame);
        gfx_update();
        if (frame <= 198)
            large_figure_move(frame);
        if (frame % 40 == 0)
            demo_idle();
        gfx_delay(30);
    }
    demo_idle();
}
