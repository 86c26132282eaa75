// video_convert.h -- one screen (palette indices and an 8-bit palette) as a raw video frame: the palette
// applied, the pixels scaled by whole numbers with nearest neighbour, in the pixel layout the encoder takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using video_rgb = std::array<std::uint8_t, 3>;
using video_palette = std::array<video_rgb, 256>;

// The raw layouts written to the encoder.
enum class video_layout : std::uint8_t {
    yuv420p,   // BT.709 studio range, chroma of each 2 x 2 block (one source pixel at even scales)
    bgra,      // 4 bytes a pixel: blue, green, red, 255 (ffmpeg's bgra, or bgr0 for the lossless H.264)
    pal8,      // the indices, then 256 x 4 bytes of palette (blue, green, red, 255), as ffmpeg's pal8
};

// ffmpeg's name of the layout.
const char* video_layout_name(video_layout layout);
// Bytes of one frame of width x height pixels (already scaled) in the layout.
std::size_t video_frame_bytes(video_layout layout, int width, int height);

// BT.709 studio-range Y, Cb, Cr of an 8-bit colour, as a player turns back into that colour.
std::array<std::uint8_t, 3> video_ycbcr(const video_rgb& c);

// The palette looked up in each layout's units.
struct video_tables {
    std::uint16_t luma2[256];     // Y twice: a source pixel at scale 2
    std::uint8_t luma[256], cb[256], cr[256];
    std::uint32_t bgra[256];      // blue, green, red, 255 in memory order
    std::uint8_t pal8[256 * 4];
};
void video_tables_for(const video_palette& palette, video_tables& t);

// Whether video_convert_rows can convert some rows alone: every layout but yuv420p at odd scales,
// whose chroma rows straddle two source rows.
bool video_rows_apart(video_layout layout, int scale);
// Writes source rows first to last - 1 of the frame (width x height indices, rows of width bytes),
// scaled by scale, into their place in out, which holds video_frame_bytes(layout, width * scale,
// height * scale) bytes; with the palette table too in pal8. Without video_rows_apart, the whole frame.
void video_convert_rows(const video_tables& t, const std::uint8_t* indices, int width, int height, int first,
                        int last, int scale, video_layout layout, std::uint8_t* out);
// The whole frame.
void video_convert(const std::uint8_t* indices, int width, int height, const video_palette& palette, int scale,
                   video_layout layout, std::uint8_t* out);
