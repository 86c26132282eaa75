// vga_font_record.h -- font records filled from the embedded VGA sets, for back-ends without a font service.
#pragma once

#include <cstdint>

#include "vid.h"

// vid_blank_font of the sizes with the glyphs of the embedded set of that height (8, 14 or 16), blank for
// any other height. The SDL, memory and null back-ends' vid_select_font return it.
vid_font vga_font_record(std::uint8_t width, std::uint8_t height);
