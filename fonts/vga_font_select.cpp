// vga_font_select.cpp -- the VGA character set for a glyph height.
#include "vga_fonts.h"

const std::uint8_t* vga_font_for_height(std::uint8_t height)
{
    switch (height) {
    case 8:
        return vga_font_8x8;
    case 14:
        return vga_font_8x14;
    case 16:
        return vga_font_8x16;
    default:
        return nullptr;
    }
}
