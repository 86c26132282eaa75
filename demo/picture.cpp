// picture.cpp -- the picture revealed block by block in random order at four times its size, then the closing fade.
#include <cstdlib>
#include <utility>

#include "demo.h"
#include "gfx.h"

namespace {

constexpr int block_columns = picture_width / picture_block;   // 12
constexpr int block_rows = picture_height / picture_block;     // 10
constexpr int block_count = block_columns * block_rows;        // 120
constexpr int picture_scale = 4;

}  // namespace

std::uint8_t picture_pixel(const std::uint8_t* data, int px, int py)
{
    // Each byte packs two 4-bit pixels, the left one in the low half, so a row takes picture_width
    // / 2 bytes. For px = 5, py = 0 the byte is data[2] and, 5 being odd, the value is its high
    // half.
    const std::uint8_t pair = data[picture_width / 2 * py + px / 2];
    return std::uint8_t(px % 2 == 0 ? pair & 0x0F : pair >> 4);
}

void picture_block_draw(const std::uint8_t* data, int column, int row, std::int32_t x, std::int32_t y)
{
    // px and py count picture pixels; only the drawn position is scaled, so pixel 3 lands 12
    // columns right of x and covers a 4 by 4 square.
    for (int py = picture_block * row; py < picture_block * (row + 1); ++py)
        for (int px = picture_block * column; px < picture_block * (column + 1); ++px)
            gfx_fill_rect_raw(std::uint16_t(x + picture_scale * px), std::uint16_t(y + picture_scale * py),
                              picture_scale, picture_scale, picture_pixel(data, px, py), 0);
}

void picture_reveal(const std::uint8_t* data, std::int32_t x, std::int32_t y)
{
    // Each number holds the block's column in its high 4 bits and its row in its low 4 bits.
    std::uint8_t block_order[block_count];
    // The largest number is 11 * 16 + 9 = 185, so column and row fit one byte.
    for (int row = 0; row < block_rows; ++row)
        for (int column = 0; column < block_columns; ++column)
            block_order[block_columns * row + column] = std::uint8_t(column * 16 + row);
    // Swapping only exchanges entries, so each block stays in the list exactly once and the
    // picture ends complete whatever rand returns; a equal to b changes nothing.
    for (int swap = 0; swap < 600; ++swap) {
        const int a = std::rand() % block_count;
        const int b = std::rand() % block_count;
        std::swap(block_order[a], block_order[b]);
    }
    for (const std::uint8_t block : block_order) {
        picture_block_draw(data, block >> 4, block & 0x0F, x, y);
        gfx_update();
    }
}

void closing_fade()
{
    // Multiplying before dividing keeps the steps fine: at level 32, entry 15 gets 60 * 32 / 63 =
    // 30 or 240 * 32 / 63 = 121.
    for (int level = 63; level >= 1; --level) {
        for (int i = 0; i < 16; ++i)
            demo_set_grey(std::uint8_t(i), std::uint8_t(4 * i * level / 63), std::uint8_t(16 * i * level / 63));
        gfx_delay(20);
    }
}

void demo_picture()
{
    // The 4-bit pixels are used directly as colour indices, so entries 0 to 15 must hold the grey
    // ramp before the first block appears.
    for (int i = 0; i < 16; ++i)
        demo_set_grey(std::uint8_t(i), std::uint8_t(4 * i), std::uint8_t(16 * i));
    picture_reveal(picture, 64, 0);
    gfx_delay(2500);
    closing_fade();
}
