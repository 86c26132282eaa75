// rt_strtod.cpp -- the run-time library's strtod, read straight from the text with no look-back.
#include "rt_strtod.h"

#include <cstdint>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// mantissa x 10^exponent. Powers of ten by squaring; a quotient by an exact power keeps short
// decimals exact.
long double decimal_value(std::uint64_t mantissa, int exponent)
{
    long double scale = 1.0L;
    long double power = 10.0L;
    for (int e = exponent < 0 ? -exponent : exponent; e != 0 && scale < 1e4000L; e >>= 1, power *= power)
        if (e & 1)
            scale *= power;
    const long double v = static_cast<long double>(mantissa);
    return exponent < 0 ? v / scale : v * scale;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the letters of word (lower case) begin p, in any case.
bool starts_with_letters(const char* p, const char* word)
{
    for (; *word != '\0'; ++p, ++word)
        if (lower(*p) != *word)
            return false;
    return true;
}

// After the exponent letter at p: an optional sign and digits, added to exponent (held below a
// million), with p moved past them. Without a digit, the letter is not part of the number and p stays.
void read_exponent(const char*& p, int& exponent)
{
    const char* q = p + 1;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-')
        ++q;
    if (*q < '0' || *q > '9')
        return;
    int e = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        e = e < 100000 ? e * 10 + (*q - '0') : e;
    exponent += negative ? -e : e;
    p = q;
}

// Reads a decimal floating-point number; false when no digit came.
bool read_float(const char*& p, long double& value)
{
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Up to 19 significant digits are kept exactly; later ones only move the decimal exponent.
    std::uint64_t mantissa = 0;
    int kept = 0;
    int exponent = 0;
    bool any = false;
    // Takes a digit into the mantissa while it has room; false when the digit was dropped.
    const auto keep_digit = [&](char digit) {
        if (kept >= 19)
            return false;
        mantissa = mantissa * 10 + unsigned(digit - '0');
        if (mantissa != 0)
            ++kept;
        return true;
    };
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        if (!keep_digit(*p))
            ++exponent;
    }
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            any = true;
            if (keep_digit(*p))
                --exponent;
        }
    }
    if (!any)
        return false;
    if (lower(*p) == 'e')
        read_exponent(p, exponent);
    const long double v = decimal_value(mantissa, exponent);
    value = negative ? -v : v;
    return true;
}

}  // namespace

long double rt_strtold(const char* text, char** end)
{
    const char* p = text;
    while (is_space(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long double value = 0;
    const char* stop = text;
    if (starts_with_letters(p, "inf")) {
        value = __builtin_infl();
        stop = p + (starts_with_letters(p, "infinity") ? 8 : 3);
    } else if (starts_with_letters(p, "nan")) {
        value = __builtin_nanl("");
        stop = p + 3;
        const char* q = stop;
        if (*q == '(') {
            for (++q; (*q >= '0' && *q <= '9') || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_'; ++q) {
            }
            if (*q == ')')
                stop = q + 1;
        }
    } else if (p[0] == '0' && lower(p[1]) == 'x' && (digit_value(p[2]) < 16 || (p[2] == '.' && digit_value(p[3]) < 16))) {
        // Hexadecimal: 60 significant bits are kept exactly, later ones only move the binary exponent.
        const char* q = p + 2;
        std::uint64_t mantissa = 0;
        int exponent = 0;
        bool dot = false;
        for (;; ++q) {
            if (*q == '.' && !dot) {
                dot = true;
                continue;
            }
            const int d = digit_value(*q);
            if (d >= 16)
                break;
            if ((mantissa >> 60) == 0) {
                mantissa = mantissa << 4 | unsigned(d);
                exponent -= dot ? 4 : 0;
            } else {
                exponent += dot ? 0 : 4;
            }
        }
        if (lower(*q) == 'p')
            read_exponent(q, exponent);
        value = static_cast<long double>(mantissa);
        for (; exponent > 0; --exponent)
            value *= 2;
        for (; exponent < 0 && value != 0; ++exponent)
            value /= 2;
        stop = q;
    } else {
        const char* q = p;
        long double v;
        if (*q != '+' && *q != '-' && read_float(q, v)) {
            value = v;
            stop = q;
        }
    }
    if (end != nullptr)
        *end = const_cast<char*>(stop);
    return negative ? -value : value;
}
