// vid_draw.cpp -- the video library's records and its rectangle and pixel drawing into the back buffer.
#include <cstring>

#include "vid.h"

namespace {

// One row of a rectangle. Short rows, the ridge bars and the picture's squares, are stored as 8-byte
// words (the last one overlapping) instead of a call to memset per row.
inline void fill_row(std::uint8_t* row, std::size_t length, std::uint8_t colour, std::uint64_t pattern)
{
    if (length < 8) {
        for (std::size_t i = 0; i < length; ++i)
            row[i] = colour;
    } else if (length <= 64) {
        for (std::size_t i = 0; i + 8 < length; i += 8)
            std::memcpy(row + i, &pattern, 8);
        std::memcpy(row + length - 8, &pattern, 8);
    } else {
        std::memset(row, colour, length);
    }
}

}  // namespace

struct vid_settings vid_settings;
struct vid_info vid_info;
std::uint8_t* back_buffer;

void vid_derive_mode_fields()
{
    vid_settings.bytes_per_line = std::uint16_t(vid_settings.width * vid_settings.bytes_per_pixel);
    vid_settings.frame_size = std::uint32_t(vid_settings.width) * vid_settings.height * vid_settings.bytes_per_pixel;
    vid_settings.aspect = float(vid_settings.width) / float(vid_settings.height) * 0.75f;
}
vid_font current_font;

void vid_fill_rect(int x1, int y1, int x2, int y2, std::uint8_t colour)
{
    if (x1 > x2) {
        const int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        const int t = y1;
        y1 = y2;
        y2 = t;
    }
    if (x1 < 0)
        x1 = 0;
    if (x2 >= vid_settings.width)
        x2 = vid_settings.width - 1;
    if (y1 < 0)
        y1 = 0;
    if (y2 >= vid_settings.height)
        y2 = vid_settings.height - 1;
    // A rectangle wholly left or right of the mode leaves x1 right of x2: nothing to fill.
    if (x1 > x2)
        return;
    const std::size_t row_length = std::size_t(x2 - x1 + 1);
    std::uint8_t* row = back_buffer + std::size_t(y1) * vid_settings.width + std::size_t(x1);
    const std::uint64_t pattern = 0x0101010101010101ull * colour;
    for (int y = y1; y <= y2; ++y, row += vid_settings.width)
        fill_row(row, row_length, colour, pattern);
}

void vid_put_pixel(int x, int y, std::uint8_t colour)
{
    if (x >= 0 && x < vid_settings.width && y >= 0 && y < vid_settings.height)
        back_buffer[std::size_t(y) * vid_settings.width + std::size_t(x)] = colour;
}

std::uint8_t vid_get_pixel(int x, int y)
{
    if (x >= 0 && x < vid_settings.width && y >= 0 && y < vid_settings.height)
        return back_buffer[std::size_t(y) * vid_settings.width + std::size_t(x)];
    return 0;
}
