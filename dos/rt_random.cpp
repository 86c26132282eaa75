// rt_random.cpp -- a 64-bit linear congruential generator whose high bits give rand's 31 bits.
#include "rt_random.h"

void rt_srand(rt_random& r, std::uint32_t seed) { r.state = seed; }

int rt_rand(rt_random& r)
{
    // Knuth's MMIX multiplier and increment; the low bits of such a generator repeat quickly, so
    // only bits 32 to 62 are handed out.
    r.state = r.state * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((r.state >> 32) & std::uint64_t(rt_rand_max));
}
