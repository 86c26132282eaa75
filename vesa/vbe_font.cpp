// vbe_font.cpp -- fonts from the VGA BIOS: the font service's pointer, then the glyphs it points at.
#include <cstring>

#include "vbe.h"

vid_font vid_select_font(std::uint8_t width, std::uint8_t height)
{
    vid_font f = vid_blank_font(width, height);
    // int 10h AX = 1130h: BH = 3 gives the 8 x 8 set, 2 the 8 x 14 set, 6 the 8 x 16 set, in ES:BP.
    std::uint8_t which = 0;
    if (height == 8)
        which = 3;
    else if (height == 14)
        which = 2;
    else if (height == 16)
        which = 6;
    else
        return f;
    dos_regs r{};
    r.eax = 0x1130;
    r.ebx = std::uint32_t(which) << 8;
    dos_real_int(0x10, r);
    const std::uint32_t glyphs = std::uint32_t(r.es) * 16 + (r.ebp & 0xFFFF);
    std::uint32_t length = 256u * height;
    // The glyphs are read from conventional memory and never past its end.
    if (glyphs >= dos_conventional_end)
        return f;
    if (length > dos_conventional_end - glyphs)
        length = dos_conventional_end - glyphs;
    dos_read_conventional(glyphs, f.glyphs, length);
    return f;
}
