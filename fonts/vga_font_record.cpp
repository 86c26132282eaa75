// vga_font_record.cpp -- a font record from the blank record and the embedded set of its height.
#include "vga_font_record.h"

#include <cstring>

#include "vga_fonts.h"

vid_font vga_font_record(std::uint8_t width, std::uint8_t height)
{
    vid_font f = vid_blank_font(width, height);
    if (const std::uint8_t* glyphs = vga_font_for_height(height))
        std::memcpy(f.glyphs, glyphs, 256u * height);
    return f;
}
