// png_write.h -- writes 8-bit RGB images as PNG files (stored, uncompressed deflate: no library needed).
#pragma once

#include <cstdint>
#include <string>

// False when the file cannot be written.
bool png_write_rgb(const std::string& path, int width, int height, const std::uint8_t* rgb);
