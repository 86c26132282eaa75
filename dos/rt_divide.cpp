// rt_divide.cpp -- 64-bit division by shifts and subtractions; 32-bit operands take the processor's division.
#include "rt_divide.h"

std::uint64_t rt_udivmod64(std::uint64_t n, std::uint64_t d, std::uint64_t& remainder)
{
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        remainder = std::uint32_t(n) % std::uint32_t(d);
        return std::uint32_t(n) / std::uint32_t(d);
    }
    std::uint64_t quotient = 0;
    std::uint64_t r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        // r stays below d, so r < 2^63 whenever d could be exceeded: the shift loses nothing that counts.
        const bool carry = (r >> 63) != 0;
        r = r << 1 | (n >> bit & 1);
        if (carry || r >= d) {
            r -= d;
            quotient |= std::uint64_t(1) << bit;
        }
    }
    remainder = r;
    return quotient;
}

std::int64_t rt_divmod64(std::int64_t n, std::int64_t d, std::int64_t& remainder)
{
    const std::uint64_t un = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    const std::uint64_t ud = d < 0 ? 0 - std::uint64_t(d) : std::uint64_t(d);
    std::uint64_t ur;
    const std::uint64_t uq = rt_udivmod64(un, ud, ur);
    remainder = std::int64_t(n < 0 ? 0 - ur : ur);
    return std::int64_t((n < 0) != (d < 0) ? 0 - uq : uq);
}
