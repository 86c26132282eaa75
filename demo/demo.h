// demo.h -- the demo: its entry, the palette helpers, the effects, the scene state and the scenes in their order.
#pragma once

#include <cstddef>
#include <cstdint>

// A colour in both builds' units: [0] 6-bit DAC units, [1] 8-bit units.
struct demo_colour {
    std::uint8_t r[2], g[2], b[2];
};

// The running build's value of a constant given in both units.
std::uint8_t per_build(std::uint8_t dos_value, std::uint8_t sdl_value);
// Sets palette entry index to the running build's column of the colour.
void demo_set_color(std::uint8_t index, const demo_colour& colour);
// Sets palette entry index to the grey (v, v, v) with v the running build's value.
void demo_set_grey(std::uint8_t index, std::uint8_t dos_value, std::uint8_t sdl_value);
// gfx_idle in the build whose loops call it (tribute-dos); nothing in the other.
void demo_idle();

// The start palette, entries 0 to 14.
extern const demo_colour start_palette[15];

// Fades palette entry 8 in over 64 steps, holds, fades it out over 64 steps, then clears and presents.
void card_fade(std::uint16_t in_delay, std::uint16_t hold, std::uint16_t out_delay, std::uint8_t present_early);

// One star of the field; x in eighths of a pixel, speed 1 to 8 is also its colour.
struct star {
    std::uint16_t x;
    std::uint16_t y;
    std::uint8_t speed;
};
static_assert(sizeof(star) == 6);

constexpr int star_count = 50;
constexpr std::uint16_t star_range_x = 5632;   // 704 columns in eighths
constexpr std::uint16_t star_reentry_x = 5624; // column 703
constexpr std::uint16_t star_range_y = 431;    // top rows 0 to 430

// Gives every star a random position and speed: three draws per star, x, y, speed.
void star_field_init(star (&stars)[star_count]);
// Moves every star left by its speed times the factor; stars past either edge re-enter at column 703.
void star_field_move(star (&stars)[star_count], std::uint8_t factor);
// Draws every star wholly inside the logical screen as a square; does not present.
void star_field_draw(const star (&stars)[star_count]);

// One bar of a ridge: x runs from the logical screen's right edge leftwards to the bar's right edge.
struct ridge_segment {
    std::uint16_t x;
    std::uint8_t width;
    std::uint8_t height;
};
static_assert(sizeof(ridge_segment) == 4);

// A ridge of count bars is count + 1 records: the bars from the right edge leftwards, then the entry record.
void ridge_init(ridge_segment* ridge, std::uint8_t count, std::uint8_t low, std::uint8_t high, std::uint8_t step);
// Moves every bar left by speed pixels; after a whole bar width the heights move one bar left.
void ridge_scroll(ridge_segment* ridge, std::uint8_t count, std::uint8_t low, std::uint8_t high, std::uint8_t step,
                  std::uint8_t speed);
// The row below the ridges: a bar of height h covers rows ground_row - h to ground_row - 1, so it stands on
// row 479 and the logical screen's last row is never part of a ridge.
constexpr int ground_row = 480;
// Draws the count + 1 records as unclipped bars standing on row 479; does not present.
void ridge_draw(ridge_segment* ridge, std::uint8_t count, std::uint16_t colour);

// A figure's centre on the logical screen and the size its rectangles are derived from.
struct figure {
    std::int32_t x;
    std::int32_t y;
    std::int32_t size;
};
static_assert(sizeof(figure) == 12);

// The craft: 11 clipped rectangles around (x, y), fractions of size; does not present.
void large_figure_draw(std::int32_t x, std::int32_t y, std::uint16_t size);
// The escort: a cross of 4 clipped rectangles around (x, y); does not present.
void escort_draw(std::int32_t x, std::int32_t y, std::uint16_t size);

constexpr std::uint8_t far_ridge_count = 32;
constexpr std::uint8_t near_ridge_count = 11;
constexpr std::uint16_t far_ridge_colour = 9;
constexpr std::uint16_t near_ridge_colour = 10;

// The scene state the flight creates and the approach and the flash go on using.
struct scene_state {
    star stars[star_count];                         // set up by the flight
    ridge_segment far_ridge[far_ridge_count + 1];   // set up by the flight
    ridge_segment near_ridge[near_ridge_count + 1]; // set up by the flight
    std::uint8_t star_speed;
    std::uint8_t far_ridge_speed;
    std::uint8_t near_ridge_speed;
    std::int32_t highest_ridge;                     // found by the approach before its frames
    figure large_figure;
    figure escorts[3];
};
// The state every run starts from: the start speeds, no ridge seen yet, the figures above the screen.
inline constexpr scene_state scene_start = {
    .stars = {},
    .far_ridge = {},
    .near_ridge = {},
    .star_speed = 4,
    .far_ridge_speed = 3,
    .near_ridge_speed = 7,
    .highest_ridge = 0,
    .large_figure = {312, -300, 1500},
    .escorts = {{52, -280, 145}, {352, -300, 145}, {652, -320, 145}},
};
// The one instance the scenes use; it holds scene_start when the program is loaded.
extern scene_state scene;
// Puts the scene state back to scene_start. demo_start_up calls it, so that every run of the scenes in
// one process starts alike; nothing resets it later in a run.
void scene_reset();
// The flight's set-up: a new star field, then the far and the near ridge, from rand.
void flight_set_up();

// 256 x sin(d degrees) for d = 0 to 90, limited to 255, with 254 at 85.
extern const std::uint8_t sine_table[91];
// About 256 x sin(angle) for any whole-degree angle, -255 to 255.
int sine_lookup(std::int32_t angle);
// Draws one frame's cells of text from character first, each lifted by the wave; cells past the text stay empty.
void sine_scroller_frame(const char* text, std::uint16_t first, std::int32_t divisor, std::int32_t phase,
                         std::uint16_t left_x, std::uint16_t baseline_y, std::uint16_t right_x, std::uint8_t update);
// Scrolls the text right to left on the wave, presenting every redraw_interval-th pixel offset; returns once it has passed.
void sine_scroller(const char* text, std::uint16_t start_x, std::uint16_t baseline_y, std::int32_t divisor,
                   std::uint8_t step, std::uint8_t redraw_interval);

// The greetings line: 32 spaces, the greetings, 2 spaces.
extern const char greetings_text[];
constexpr std::size_t greetings_length = 181;
// The ten lines of the credits page.
extern const char* const credits_lines[10];

// The picture: 144 x 120 pixels of 16 grey levels, two a byte, the even column in the low 4 bits.
constexpr int picture_width = 144;
constexpr int picture_height = 120;
constexpr int picture_block = 12;     // blocks of 12 x 12 pixels, 12 columns by 10 rows
constexpr std::size_t picture_size = picture_width * picture_height / 2;
extern const std::uint8_t picture[picture_size];
// The palette entry of pixel (px, py).
std::uint8_t picture_pixel(const std::uint8_t* data, int px, int py);
// Draws one block at four times its size, the picture's top-left corner at (x, y); does not present.
void picture_block_draw(const std::uint8_t* data, int column, int row, std::int32_t x, std::int32_t y);
// Draws the 120 blocks in a shuffled order (1200 draws), presenting after each.
void picture_reveal(const std::uint8_t* data, std::int32_t x, std::int32_t y);
// Fades entries 0 to 15 from the grey ramp to (next to) black over 63 levels of 20 ms; presents nothing.
void closing_fade();

// One frame of a scene drawn into the back buffer, without its present and its wait.
// The flight: clear, move the stars and scroll the ridges at the current speeds, draw.
void flight_frame_draw();
// The approach: the sky band or the whole background, the large figure, from frame 100 the escorts (which move).
void approach_frame_draw(std::uint16_t frame);
// The flash: its palette steps and the widening rectangles around the large figure's centre.
void flash_frame_draw(std::uint16_t frame);

// The scenes, in the order the demo runs them. The start-up also resets the scene state.
void demo_start_up();
void demo_title_cards();
void demo_flight();
void demo_approach();
void demo_flash();
void demo_credits();
void demo_scroller();
void demo_picture();
void demo_end();

// One scene of the run by its name, as the tools and tests that take the run apart list it.
struct demo_scene {
    const char* name;
    void (*run)();
};
constexpr std::size_t demo_scene_count = 9;
// The scenes above in the order demo_main runs them, the end last.
extern const demo_scene demo_scene_list[demo_scene_count];
// Every scene of demo_scene_list but the last: all of the demo but its end (which prints).
void demo_scenes();

// Runs the whole demo from gfx_init to the closing message; returns the exit status: 0, or 1 when
// standard output could not take the closing message (said on standard error).
int demo_main();
