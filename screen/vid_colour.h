// vid_colour.h -- how a palette component in 6-bit DAC units is shown in 8 bits, the one rule for every viewer.
#pragma once

#include <cstdint>

// The six bits, then their top two again below them: 0 gives 0, 32 gives 130, 63 gives 255. The simulated
// monitor shows the DAC this way, and so do DOSBox's screenshots; its replay, the frames tool and the
// DOSBox comparison rely on it. Bits above the sixth are ignored, as the DAC ignores them.
constexpr std::uint8_t vid_dac_to_8bit(std::uint8_t v)
{
    return std::uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4);
}
static_assert(vid_dac_to_8bit(0) == 0 && vid_dac_to_8bit(32) == 130 && vid_dac_to_8bit(63) == 255);
