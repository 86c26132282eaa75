// dos_build.cpp -- what tribute-dos's demo does differently: 6-bit palette units, card 1 presented at
// once, the idle calls, and the BIOS tick count as the seed.
#include "vbe.h"

namespace {

// The BIOS timer tick count since midnight, a 32-bit value at 0040:006C.
constexpr std::uint32_t bios_tick_count = 0x46C;

std::uint32_t seed_from_ticks()
{
    std::uint8_t bytes[4];
    dos_read_conventional(bios_tick_count, bytes, sizeof bytes);
    return vbe_load_le32(bytes);
}

}  // namespace

const vid_build_traits vid_build = vid_dos_form(seed_from_ticks);
