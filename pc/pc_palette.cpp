// pc_palette.cpp -- the BIOS's default 256-colour palette, built by its rule: the 16 EGA colours, a
// ramp of 16 greys, nine rings of 24 hues, and 8 black entries.
#include <cstdint>

#include "pc_bus.h"
#include "pc_state.h"

namespace {

// The five levels of each ring, darkest first: three intensities, each at three saturations.
constexpr std::uint8_t ring_levels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};
constexpr std::uint8_t ega[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

}  // namespace

void pc_load_default_palette()
{
    for (int i = 0; i < 16; ++i)
        pc.dac[std::size_t(i)] = {ega[i][0], ega[i][1], ega[i][2]};
    for (int i = 0; i < 16; ++i)
        pc.dac[std::size_t(16 + i)] = {greys[i], greys[i], greys[i]};
    std::size_t at = 32;
    for (const auto& l : ring_levels) {
        // Around the ring: blue to magenta to red to yellow to green to cyan and back towards blue,
        // one component moving a level at a time.
        const std::uint8_t lo = l[0], hi = l[4];
        for (int step = 0; step < 24; ++step) {
            const int phase = step / 4, k = step % 4;
            std::uint8_t r = lo, g = lo, b = lo;
            switch (phase) {
            case 0: r = l[k]; b = hi; break;          // red rises under full blue
            case 1: r = hi; b = l[4 - k]; break;      // blue falls under full red
            case 2: r = hi; g = l[k]; break;          // green rises
            case 3: r = l[4 - k]; g = hi; break;      // red falls
            case 4: g = hi; b = l[k]; break;          // blue rises
            default: g = l[4 - k]; b = hi; break;     // green falls
            }
            pc.dac[at++] = {r, g, b};
        }
    }
    for (; at < 256; ++at)
        pc.dac[at] = {0, 0, 0};
}
