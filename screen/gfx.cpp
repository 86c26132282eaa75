// gfx.cpp -- the screen calls: clipping to the logical screen, the text cursor and gfx_init.
#include "gfx.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Fills, clears and writes text in the back buffer through the vid_ calls, and presents it with a
// retrace wait when the caller passes a non-zero update. gfx_init must run first, since it obtains
// the buffer, the mode and the font that the rest draw with. The two cursor variables are shared
// by gfx_printf and gfx_set_cursor and hold pixels, not cells.
std::uint16_t cursor_x;
std::uint16_t cursor_y;

void gfx_init()
{
    if (vid_detect() != 0) {
        std::printf("VESA NOT DETECTED!!!\n\n");
        std::fflush(stdout);
        std::exit(255);
    }
    gfx_request_mode();
    const int r = vid_set_mode("");
    // Results 0 and 1 both mean the mode is set, with or without a settings file; failures start
    // at 2.
    if (r >= 2) {
        std::printf("error=%d cannot set mode\n", r);
        std::fflush(stdout);
        std::exit(254);
    }
    current_font = vid_select_font(8, 16);
    // Must follow vid_set_mode, which provides both back_buffer and frame_size.
    std::memset(back_buffer, 0, vid_settings.frame_size);
    cursor_x = 0;
    cursor_y = 0;
}

void gfx_fill_rect_raw(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                       std::uint16_t colour, std::uint8_t update)
{
    if (w == 0 || h == 0)
        return;
    vid_fill_rect(x, y, x + w - 1, y + h - 1, std::uint8_t(colour));
    if (update)
        vid_flip(1);
}

void gfx_fill_rect(int x, int y, int w, int h, std::uint16_t colour, std::uint8_t update)
{
    // A rectangle that just touches the left or top edge passes this test, but clipping cuts it to
    // zero size and gfx_fill_rect_raw drops it: x = -5, w = 5 gives w = 0.
    if (x > gfx_logical_width - 1 || x + w < 0 || y + h < 0 || y > gfx_logical_height - 1)
        return;
    // Moving the left edge to 0 shortens the width by the hidden part: x = -10, w = 30 becomes x =
    // 0, w = 20.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > gfx_logical_width)
        w = gfx_logical_width - x;
    if (y + h > gfx_logical_height)
        h = gfx_logical_height - y;
    gfx_fill_rect_raw(std::uint16_t(x), std::uint16_t(y), std::uint16_t(w), std::uint16_t(h), colour, update);
}

void gfx_fill_square(std::uint16_t x, std::uint16_t y, std::uint8_t size, std::uint16_t colour)
{
    // A square is never clipped, only drawn whole or skipped: with size 16 the last accepted x is
    // 688, covering columns 688 to 703.
    if (size == 0 || x > gfx_logical_width - size || y > gfx_logical_height - size)
        return;
    vid_fill_rect(x, y, x + size - 1, y + size - 1, std::uint8_t(colour));
}

void gfx_clear(std::uint16_t colour, std::uint8_t update)
{
    std::memset(back_buffer, std::uint8_t(colour), vid_settings.frame_size);
    if (update)
        vid_flip(1);
}

int gfx_update()
{
    vid_flip(1);
    return 0;
}

int gfx_idle() { return 0; }

void gfx_text(const char* text, std::uint16_t x, std::uint16_t y, std::uint16_t colour,
              std::uint16_t /*reserved*/, std::uint8_t update)
{
    vid_draw_string(x, y, text, std::uint8_t(colour));
    if (update)
        vid_flip(1);
}

void gfx_printf(std::uint8_t update, std::uint16_t colour, std::uint16_t reserved, const char* format, ...)
{
    // Bounded: a longer text is cut at the buffer's end, never written past it.
    char buffer[gfx_printf_size];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    std::size_t length = std::strlen(buffer);
    // The trailing newline is not drawn; it only steers the cursor below.
    if (length > 0 && buffer[length - 1] == '\n')
        buffer[--length] = '\0';
    gfx_text(buffer, cursor_x, cursor_y, colour, reserved, update);
    // The format is tested, not the text, so the line still ends when a long text lost its newline
    // to the cut.
    const std::size_t format_length = std::strlen(format);
    if (format_length > 0 && format[format_length - 1] == '\n') {
        cursor_x = 0;
        if (cursor_y <= gfx_last_line_row)
            cursor_y = std::uint16_t(cursor_y + gfx_cell_height);
    } else {
        // The advance is 22 pixels a character, whatever the font's glyph width: three characters
        // move the cursor by 66.
        cursor_x = std::uint16_t(cursor_x + gfx_cell_width * length);
    }
}

void gfx_set_cursor(std::uint16_t column, std::uint16_t row)
{
    cursor_x = std::uint16_t(column * gfx_cell_width);
    cursor_y = std::uint16_t(row * gfx_cell_height);
}
