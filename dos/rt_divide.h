// rt_divide.h -- 64-bit division for the 32-bit DOS build, where the compiler calls helper functions
// for it (the compiler's own helpers are built for newer processors).
#pragma once

#include <cstdint>

// Quotient of n / d, with the remainder stored; d must not be 0.
std::uint64_t rt_udivmod64(std::uint64_t n, std::uint64_t d, std::uint64_t& remainder);
// Quotient truncated toward zero, remainder with the sign of n, as C's / and % have them.
std::int64_t rt_divmod64(std::int64_t n, std::int64_t d, std::int64_t& remainder);
