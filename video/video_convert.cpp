// video_convert.cpp -- palette indices to yuv420p, bgra or pal8 frames, scaled with nearest neighbour.
#include "video_convert.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Clamping comes before the narrowing to eight bits, so 255.4 becomes 255 and -3 becomes 0 instead
// of wrapping. Halves round away from zero: 127.5 gives 128.
std::uint8_t clamp_round(double v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// pack8 and the scale 2 path of luma_row put the first output byte in the lowest bits of a word,
// and only a little-endian store places that byte at the lowest address.
static_assert(std::endian::native == std::endian::little, "words are put together in memory order");

// Eight table entries in memory order, to be stored as one word.
inline std::uint64_t pack8(const std::uint8_t* table, const std::uint8_t* src)
{
    return std::uint64_t(table[src[0]]) | std::uint64_t(table[src[1]]) << 8 | std::uint64_t(table[src[2]]) << 16 |
           std::uint64_t(table[src[3]]) << 24 | std::uint64_t(table[src[4]]) << 32 |
           std::uint64_t(table[src[5]]) << 40 | std::uint64_t(table[src[6]]) << 48 |
           std::uint64_t(table[src[7]]) << 56;
}

// Copies the first of a scaled row's scale output rows over the others.
void repeat_row(std::uint8_t* row, std::size_t row_bytes, int scale)
{
    // Row 0 is the source of the copies, so the count starts at 1 and a scale of 1 copies nothing.
    for (int k = 1; k < scale; ++k)
        std::memcpy(row + std::size_t(k) * row_bytes, row, row_bytes);
}

// Fills only the first output row of a source row, width x scale bytes; convert_yuv420p then calls
// repeat_row for the others.
void luma_row(const video_tables& t, const std::uint8_t* __restrict src, int width, int scale,
              std::uint8_t* __restrict row)
{
    if (scale == 1) {
        for (int x = 0; x < width; ++x)
            row[x] = t.luma[src[x]];
    } else if (scale == 2) {
        // Four source pixels a store: the output is written once, in whole words.
        int x = 0;
        // The bound keeps both the reads and the 8-byte store inside the row: with width 6 this
        // loop takes pixels 0 to 3 and the next one takes 4 and 5.
        for (; x + 4 <= width; x += 4) {
            const std::uint64_t v = std::uint64_t(t.luma2[src[x]]) | std::uint64_t(t.luma2[src[x + 1]]) << 16 |
                                    std::uint64_t(t.luma2[src[x + 2]]) << 32 | std::uint64_t(t.luma2[src[x + 3]]) << 48;
            std::memcpy(row + 2 * x, &v, 8);
        }
        for (; x < width; ++x)
            std::memcpy(row + 2 * x, &t.luma2[src[x]], 2);
    } else {
        for (int x = 0; x < width; ++x, row += scale)
            std::memset(row, t.luma[src[x]], std::size_t(scale));
    }
}

// The three planes lie back to back in out: Y, then Cb, then Cr. At even scales each source row
// yields its own luma and chroma rows, so a range of rows can be done alone. At odd scales chroma
// waits for a second pass over the whole picture.
void convert_yuv420p(const video_tables& t, const std::uint8_t* indices, int width, int height, int first, int last,
                     int scale, std::uint8_t* out)
{
    const std::size_t out_w = std::size_t(width) * std::size_t(scale), out_h = std::size_t(height) * std::size_t(scale);
    const std::size_t chroma_w = out_w / 2, chroma_h = out_h / 2;
    std::uint8_t* luma = out;
    std::uint8_t* cb = out + out_w * out_h;
    std::uint8_t* cr = cb + chroma_w * chroma_h;
    // The odd-scale chroma pass reads source rows across the whole picture, so the range asked for
    // is widened to the full frame and luma and chroma cover the same rows.
    if (scale % 2 != 0) {
        first = 0;
        last = height;
    }
    for (int y = first; y < last; ++y) {
        const std::uint8_t* src = indices + std::size_t(y) * std::size_t(width);
        std::uint8_t* row = luma + std::size_t(y) * std::size_t(scale) * out_w;
        luma_row(t, src, width, scale, row);
        repeat_row(row, out_w, scale);
        if (scale % 2 != 0)
            continue;
        // Every 2 x 2 block of the output lies in one source pixel.
        const int per = scale / 2;
        // A source row owns per chroma rows: at scale 4, per is 2 and source row 3 fills chroma
        // rows 6 and 7.
        std::uint8_t* __restrict b_row = cb + std::size_t(y) * std::size_t(per) * chroma_w;
        std::uint8_t* __restrict r_row = cr + std::size_t(y) * std::size_t(per) * chroma_w;
        // At scale 2 a source pixel is exactly one chroma sample, so the row is a plain table
        // lookup, done eight at a time.
        if (per == 1) {
            int x = 0;
            for (; x + 8 <= width; x += 8) {
                const std::uint64_t b = pack8(t.cb, src + x), r = pack8(t.cr, src + x);
                std::memcpy(b_row + x, &b, 8);
                std::memcpy(r_row + x, &r, 8);
            }
            for (; x < width; ++x) {
                b_row[x] = t.cb[src[x]];
                r_row[x] = t.cr[src[x]];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                std::memset(b_row + std::size_t(x * per), t.cb[src[x]], std::size_t(per));
                std::memset(r_row + std::size_t(x * per), t.cr[src[x]], std::size_t(per));
            }
        }
        repeat_row(b_row, chroma_w, per);
        repeat_row(r_row, chroma_w, per);
    }
    if (scale % 2 == 0)
        return;
    // Odd scales: a block spans up to four source pixels; their chroma is averaged.
    for (std::size_t cy = 0; cy < chroma_h; ++cy)
        for (std::size_t cx = 0; cx < chroma_w; ++cx) {
            int sum_b = 0, sum_r = 0;
            for (std::size_t dy = 0; dy < 2; ++dy)
                for (std::size_t dx = 0; dx < 2; ++dx) {
                    // At scale 3, the block at cx = 1 covers output columns 2 and 3, which come
                    // from source columns 0 and 1. As chroma_w and chroma_h round down, the last
                    // column or row of an odd-sized output has no chroma of its own, and sx and sy
                    // stay inside the picture.
                    const std::size_t sx = (2 * cx + dx) / std::size_t(scale), sy = (2 * cy + dy) / std::size_t(scale);
                    const std::uint8_t i = indices[sy * std::size_t(width) + sx];
                    sum_b += t.cb[i];
                    sum_r += t.cr[i];
                }
            // Adding 2 rounds the mean to nearest, halves upward: a sum of 513 gives 128 and 514
            // gives 129.
            cb[cy * chroma_w + cx] = std::uint8_t((sum_b + 2) / 4);
            cr[cy * chroma_w + cx] = std::uint8_t((sum_r + 2) / 4);
        }
}

void convert_bgra(const video_tables& t, const std::uint8_t* indices, int width, int first, int last, int scale,
                  std::uint8_t* out)
{
    const std::size_t row_bytes = std::size_t(width) * std::size_t(scale) * 4;
    for (int y = first; y < last; ++y) {
        const std::uint8_t* __restrict src = indices + std::size_t(y) * std::size_t(width);
        std::uint8_t* row = out + std::size_t(y) * std::size_t(scale) * row_bytes;
        std::uint8_t* __restrict o = row;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < scale; ++k, o += 4)
                std::memcpy(o, &t.bgra[src[x]], 4);
        repeat_row(row, row_bytes, scale);
    }
}

void convert_pal8(const video_tables& t, const std::uint8_t* indices, int width, int height, int first, int last,
                  int scale, std::uint8_t* out)
{
    const std::size_t out_w = std::size_t(width) * std::size_t(scale);
    for (int y = first; y < last; ++y) {
        const std::uint8_t* src = indices + std::size_t(y) * std::size_t(width);
        std::uint8_t* row = out + std::size_t(y) * std::size_t(scale) * out_w;
        if (scale == 1) {
            // At scale 1 out_w equals width, so the indices are copied unchanged.
            std::memcpy(row, src, out_w);
        } else {
            std::uint8_t* o = row;
            for (int x = 0; x < width; ++x, o += scale)
                std::memset(o, src[x], std::size_t(scale));
        }
        repeat_row(row, out_w, scale);
    }
    // The palette follows the last pixel of the full frame, so its place depends on height and not
    // on the range. Every call writes it, even one for a few rows.
    std::memcpy(out + out_w * std::size_t(height) * std::size_t(scale), t.pal8, sizeof t.pal8);
}

}  // namespace

const char* video_layout_name(video_layout layout)
{
    switch (layout) {
    case video_layout::yuv420p:
        return "yuv420p";
    case video_layout::bgra:
        return "bgra";
    case video_layout::pal8:
        return "pal8";
    }
    return "";
}

std::size_t video_frame_bytes(video_layout layout, int width, int height)
{
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    switch (layout) {
    case video_layout::yuv420p:
        // Each chroma dimension is halved before multiplying, as convert_yuv420p does: 5 x 3
        // pixels take 15 + 2 x 2 x 1 = 19 bytes.
        return pixels + 2 * (std::size_t(width) / 2) * (std::size_t(height) / 2);
    case video_layout::bgra:
        return pixels * 4;
    case video_layout::pal8:
        return pixels + 256 * 4;
    }
    return 0;
}

std::array<std::uint8_t, 3> video_ycbcr(const video_rgb& c)
{
    constexpr double kr = 0.2126, kb = 0.0722;
    const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    // b - y reaches at most 1 - kb either way, so the divisor brings it to -0.5 to 0.5 and Cb to
    // 16 to 240; Cr works alike with kr. Y runs from 16 to 235. White gives 235, 128, 128 and pure
    // red gives 63, 102, 240.
    return {clamp_round(16 + 219 * y), clamp_round(128 + 224 * (b - y) / (2 * (1 - kb))),
            clamp_round(128 + 224 * (r - y) / (2 * (1 - kr)))};
}

void video_tables_for(const video_palette& palette, video_tables& t)
{
    for (std::size_t i = 0; i < 256; ++i) {
        const video_rgb& c = palette[i];
        const auto ycc = video_ycbcr(c);
        t.luma[i] = ycc[0];
        // Both bytes are equal, so one 16-bit store writes the two output pixels of a source pixel
        // at scale 2.
        t.luma2[i] = std::uint16_t(ycc[0] | ycc[0] << 8);
        t.cb[i] = ycc[1];
        t.cr[i] = ycc[2];
        // The colour is held as red, green, blue and turned round here. Copying bytes instead of
        // shifting fixes their order in memory, which convert_bgra relies on when it copies whole
        // entries.
        const std::uint8_t bytes[4] = {c[2], c[1], c[0], 255};
        std::memcpy(&t.bgra[i], bytes, 4);
        std::memcpy(&t.pal8[4 * i], bytes, 4);
    }
}

bool video_rows_apart(video_layout layout, int scale) { return layout != video_layout::yuv420p || scale % 2 == 0; }

// The tables must already be filled by video_tables_for, and the range is not checked against
// height.
void video_convert_rows(const video_tables& t, const std::uint8_t* indices, int width, int height, int first,
                        int last, int scale, video_layout layout, std::uint8_t* out)
{
    switch (layout) {
    case video_layout::yuv420p:
        convert_yuv420p(t, indices, width, height, first, last, scale, out);
        break;
    case video_layout::bgra:
        convert_bgra(t, indices, width, first, last, scale, out);
        break;
    case video_layout::pal8:
        convert_pal8(t, indices, width, height, first, last, scale, out);
        break;
    }
}

// The tables are rebuilt on every call; frames that share a palette can fill them once and go
// through video_convert_rows.
void video_convert(const std::uint8_t* indices, int width, int height, const video_palette& palette, int scale,
                   video_layout layout, std::uint8_t* out)
{
    video_tables t;
    video_tables_for(palette, t);
    video_convert_rows(t, indices, width, height, 0, height, scale, layout, out);
}
