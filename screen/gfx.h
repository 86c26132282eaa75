// gfx.h -- the screen calls: the camera's drawing interface over the video library.
#pragma once

#include <cstdint>

#include "vid.h"

constexpr int gfx_logical_width = 704;
constexpr int gfx_logical_height = 481;
constexpr int gfx_cell_width = 22;    // the camera's character cell
constexpr int gfx_cell_height = 48;
// The top row of the tenth and last line of cells: a new line moves the cursor down only from this row or above.
constexpr int gfx_last_line_row = gfx_logical_height - 1 - gfx_cell_height;
constexpr int gfx_printf_size = 80;   // gfx_printf's buffer, terminator included

// The text cursor of gfx_printf, in pixels.
extern std::uint16_t cursor_x;
extern std::uint16_t cursor_y;

// The mode gfx_init asks vid_set_mode for: 800 x 600 x 8, in a window and banked (no full screen, no
// linear frame buffer), presents after a retrace, no write combining. The tests and benchmarks that
// bring a back-end up the demo's way ask for it through gfx_request_mode too.
constexpr std::uint16_t gfx_mode_width = 800;
constexpr std::uint16_t gfx_mode_height = 600;
constexpr std::uint16_t gfx_mode_bpp = 8;
// Writes that request into vid_settings' width, height, bpp, use_lfb, use_vsync and use_mtrr_wc; the
// other fields keep their values.
inline void gfx_request_mode()
{
    vid_settings.width = gfx_mode_width;
    vid_settings.height = gfx_mode_height;
    vid_settings.bpp = gfx_mode_bpp;
    vid_settings.use_lfb = 0;
    vid_settings.use_vsync = 1;
    vid_settings.use_mtrr_wc = 0;
}

// Brings the display up; ends the process with status 255 (no display) or 254 (mode not set).
void gfx_init();

// Unclipped fill of x .. x+w-1, y .. y+h-1; nothing at all, no present either, when w or h is 0.
void gfx_fill_rect_raw(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                       std::uint16_t colour, std::uint8_t update);
// Fill clipped to the logical screen; nothing and no present when it lies wholly outside.
void gfx_fill_rect(int x, int y, int w, int h, std::uint16_t colour, std::uint8_t update);
// A filled square, drawn only when wholly inside the logical screen.
void gfx_fill_square(std::uint16_t x, std::uint16_t y, std::uint8_t size, std::uint16_t colour);
// Sets the whole back buffer (the whole mode) to the colour.
void gfx_clear(std::uint16_t colour, std::uint8_t update);
// Presents the back buffer after a retrace wait; returns 0.
int gfx_update();
// Does nothing; returns 0.
int gfx_idle();
void gfx_text(const char* text, std::uint16_t x, std::uint16_t y, std::uint16_t colour,
              std::uint16_t reserved, std::uint8_t update);
// Formatted text at the text cursor, which then advances by the camera's cells.
void gfx_printf(std::uint8_t update, std::uint16_t colour, std::uint16_t reserved, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void gfx_set_cursor(std::uint16_t column, std::uint16_t row);

// The back-end's palette call and the platform's wait, under the demo's names.
inline int gfx_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return vid_set_color(index, r, g, b);
}
inline void gfx_delay(std::uint32_t ms) { vid_delay(ms); }
