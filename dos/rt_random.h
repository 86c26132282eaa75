// rt_random.h -- the run-time library's pseudo-random generator behind srand and rand.
#pragma once

#include <cstdint>

// rand's results run from 0 to this, a 31-bit range.
constexpr int rt_rand_max = 0x7FFFFFFF;

// The generator's state; a program starts as if seeded with 1.
struct rt_random {
    std::uint64_t state = 1;
};

void rt_srand(rt_random& r, std::uint32_t seed);
// The next value, from 0 to rt_rand_max.
int rt_rand(rt_random& r);
