// png_write.h -- writes an 8-bit RGB or RGBA image as a PNG file, for the tools' previews, frame dumps and
// the icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels of 3 bytes each, rows top first, under a temporary name beside path that
// takes path's name once whole; returns false with errno set when the file cannot be written, and
// then leaves nothing new behind and an older file of that name unchanged.
bool png_write_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// The same for 4 bytes a pixel, the fourth the opacity (0 transparent, 255 opaque): the icons.
bool png_write_rgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
