// vga_fonts.h -- the standard VGA ROM character sets, 256 glyphs each in code page 437 order.
#pragma once

#include <cstdint>

// One byte per glyph row from the top, most significant bit leftmost. The SDL back-end copies them
// into its fonts; the simulated PC puts them into its video ROM.
extern const std::uint8_t vga_font_8x8[2048];
extern const std::uint8_t vga_font_8x14[3584];
extern const std::uint8_t vga_font_8x16[4096];

// The set of 256 glyphs with the given number of rows (8, 14 or 16); null for any other height.
const std::uint8_t* vga_font_for_height(std::uint8_t height);
