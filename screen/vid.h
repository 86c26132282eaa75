// vid.h -- the video library beside the back-end contract (vid_contract.h): the generic drawing into the
// back buffer, the font and mode helpers the back-ends share, and the settings reader's entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vid_contract.h"

// Generic drawing into the back buffer; everything outside the mode is dropped.
void vid_fill_rect(int x1, int y1, int x2, int y2, std::uint8_t colour);
void vid_put_pixel(int x, int y, std::uint8_t colour);
// The pixel's palette index, or 0 outside the mode.
std::uint8_t vid_get_pixel(int x, int y);
void vid_draw_char(int x, int y, std::uint8_t code, std::uint8_t colour);
void vid_draw_string(int x, int y, const char* text, std::uint8_t colour);

// The settings-file reader shared by the back-ends (the library tribute_settings): returns 1 when the
// file does not open, 0 when it was read; the back-ends' vid_set_mode relies on it. Also fills block,
// from the timing lines as read; the VESA back-end uses it only while vid_settings.use_crtc is still 1
// afterwards, and the block is all zero when the file does not open.
int vid_read_settings(const char* path, crtc_block& block);

// The record every back-end's vid_select_font starts from: the sizes, codes 0 to 255, no glyphs yet.
vid_font vid_blank_font(std::uint8_t width, std::uint8_t height);

// Fills the fields of vid_settings that follow from its width, height and bytes_per_pixel: bytes_per_line
// (rows without padding), frame_size and aspect (width / height x 0.75, in float arithmetic). The SDL,
// canvas, memory and null back-ends call it once the mode is known; the VESA back-end keeps its own
// rule, whose aspect is worked out in the 80387's long double.
void vid_derive_mode_fields();
