// png_write.h -- writes an 8-bit RGB image as a PNG file, for the tools' previews and frame dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels of 3 bytes each, rows top first; returns false when the file cannot be written.
bool png_write_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
