// vbe_delay.cpp -- tribute-dos's millisecond wait: the BIOS wait service, in chunks it takes at once.
#include "vbe.h"

namespace {

// The BIOS wait service takes at most this much in one call here.
constexpr std::uint32_t delay_chunk_ms = 4000;

}  // namespace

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
