// dos_build.cpp -- what tribute-dos's demo does differently: 6-bit palette units, card 1 presented at
// once, the idle calls, and the BIOS tick count as the seed; and its millisecond wait.
#include "vbe.h"

namespace {

// The BIOS timer tick count since midnight, a 32-bit value at 0040:006C.
constexpr std::uint32_t bios_tick_count = 0x46C;
// The BIOS wait service takes at most this much in one call here.
constexpr std::uint32_t delay_chunk_ms = 4000;

std::uint32_t seed_from_ticks()
{
    std::uint8_t bytes[4];
    dos_read_conventional(bios_tick_count, bytes, sizeof bytes);
    return vbe_load_le32(bytes);
}

}  // namespace

const vid_build_traits vid_build = {0, 1, 0, 1, seed_from_ticks};

void vid_delay(std::uint32_t ms)
{
    // int 15h AH = 86h waits CX:DX microseconds.
    while (ms > 0) {
        const std::uint32_t chunk = ms < delay_chunk_ms ? ms : delay_chunk_ms;
        const std::uint32_t us = chunk * 1000;
        dos_regs r{};
        r.eax = 0x8600;
        r.ecx = us >> 16;
        r.edx = us & 0xFFFF;
        dos_real_int(0x15, r);
        ms -= chunk;
    }
}
