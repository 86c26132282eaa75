// vid_text.cpp -- bitmap text: glyphs of current_font drawn pixel by pixel, with no background.
#include <cstring>

#include "vid.h"

vid_font vid_blank_font(std::uint8_t width, std::uint8_t height)
{
    vid_font f;
    f.glyph_width = width;
    f.glyph_height = height;
    f.first_code = 0;
    f.last_code = 255;
    std::memset(f.glyphs, 0, sizeof f.glyphs);
    return f;
}

void vid_draw_char(int x, int y, std::uint8_t code, std::uint8_t colour)
{
    const vid_font& f = current_font;
    if (code > f.last_code || f.glyph_height == 0)
        return;
    // Tall glyphs of high codes would lie past the glyph area.
    if ((std::size_t(code) + 1) * f.glyph_height > sizeof f.glyphs)
        return;
    const std::uint8_t* glyph = f.glyphs + std::size_t(code) * f.glyph_height;
    // Bit 0 is the rightmost column; columns left of the eighth from the right stay empty.
    for (int r = 0; r < f.glyph_height; ++r)
        for (int k = 0; k < f.glyph_width && k < 8; ++k)
            if (glyph[r] >> k & 1)
                vid_put_pixel(x + f.glyph_width - 1 - k, y + r, colour);
}

void vid_draw_string(int x, int y, const char* text, std::uint8_t colour)
{
    int pen_x = x;
    int pen_y = y;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == '\n') {
            pen_x = x;
            pen_y += current_font.glyph_height;
            continue;
        }
        vid_draw_char(pen_x, pen_y, *p, colour);
        pen_x += current_font.glyph_width;
    }
}
