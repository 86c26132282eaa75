// rt_scan.cpp -- sscanf's conversions, read straight from the text with no look-back.
#include "rt_scan.h"

#include <cstdint>

namespace {

// None of the six is the terminator, so a loop that skips white space stops at the end of the text
// by itself.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The 99 for a non-digit is above any base used here, so the single test digit_value(c) < base
// rejects letters too large for the base, punctuation and the terminator alike.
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

// Reads an integer of at most width characters in the base (0: by its prefix); false when no digit
// came. The magnitude saturates at limit, setting overflow; negative tells whether a minus came first.
bool read_integer(const char*& p, int width, int base, std::uint64_t limit, std::uint64_t& magnitude,
                  bool& negative, bool& overflow)
{
    overflow = false;
    int left = width;
    negative = false;
    if (left != 0 && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --left;
    }
    if (base == 0 || base == 16) {
        // The prefix is taken only when a hexadecimal digit follows. "0xg" therefore reads as the
        // number 0 and leaves "xg" in the text.
        if (left >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
            p += 2;
            left -= 2;
            base = 16;
        } else if (base == 0) {
            // The leading 0 is not skipped: it counts as an octal digit, so a lone "0" still
            // yields a number.
            base = left != 0 && *p == '0' ? 8 : 10;
        }
    }
    magnitude = 0;
    bool any = false;
    for (; left != 0 && digit_value(*p) < base; ++p, --left) {
        any = true;
        const unsigned digit = unsigned(digit_value(*p));
        // Tests magnitude * base + digit > limit without computing it, as that could wrap. With
        // limit 2147483648 and magnitude 214748364, digit 8 gives (limit - 8) / 10 = 214748364 and
        // fits, while digit 9 gives 214748363 and overflows. After an overflow the loop still
        // consumes digits, leaving p behind the whole number.
        if (overflow || digit > limit || magnitude > (limit - digit) / unsigned(base)) {
            magnitude = limit;
            overflow = true;
        }
        else
            magnitude = magnitude * unsigned(base) + digit;
    }
    return any;
}

// mantissa x 10^exponent. Powers of ten by squaring; a quotient by an exact power keeps short
// decimals exact.
long double decimal_value(std::uint64_t mantissa, int exponent)
{
    long double scale = 1.0L;
    long double power = 10.0L;
    // Each bit of e decides whether the current power joins the product: for 5, binary 101, scale
    // takes 10 and then 10^4, skipping 10^2.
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
    // A text shorter than word fails at its terminator, which equals no letter, so nothing behind
    // it is read. Only the beginning has to match: "infx" passes for "inf".
    for (; *word != '\0'; ++p, ++word)
        if (lower(*p) != *word)
            return false;
    return true;
}

// Reads a decimal floating-point number of at most width characters; false when no digit came.
bool read_float(const char*& p, int width, long double& value)
{
    int left = width;
    bool negative = false;
    if (left != 0 && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --left;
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
        // Leading zeros leave the mantissa at 0 and use up no room: "0.00012" ends with mantissa
        // 12, exponent -5 and two digits kept. Nineteen digits stay below 10^19, which fits 64
        // bits.
        if (mantissa != 0)
            ++kept;
        return true;
    };
    for (; left != 0 && *p >= '0' && *p <= '9'; ++p, --left) {
        any = true;
        // A dropped digit before the point still counts as a place, so the exponent rises by one.
        if (!keep_digit(*p))
            ++exponent;
    }
    if (left != 0 && *p == '.') {
        ++p;
        --left;
        for (; left != 0 && *p >= '0' && *p <= '9'; ++p, --left) {
            any = true;
            // Only a kept fraction digit shifts the point: "12.5" becomes 125 with exponent -1. A
            // dropped one is below the kept precision and changes nothing.
            if (keep_digit(*p))
                --exponent;
        }
    }
    if (!any)
        return false;
    if (left >= 2 && (*p == 'e' || *p == 'E')) {
        // The exponent is tried on a copy of the position. p moves only once a digit has followed
        // the letter, so "5e+" gives 5 and leaves "e+".
        const char* q = p + 1;
        int e_left = left - 1;
        bool e_negative = false;
        if (e_left != 0 && (*q == '+' || *q == '-')) {
            e_negative = *q == '-';
            ++q;
            --e_left;
        }
        if (e_left != 0 && *q >= '0' && *q <= '9') {
            int e = 0;
            // Growth stops once e has reached 100000, so it stays below a million and cannot
            // overflow; further digits are consumed without effect.
            for (; e_left != 0 && *q >= '0' && *q <= '9'; ++q, --e_left)
                e = e < 100000 ? e * 10 + (*q - '0') : e;
            exponent += e_negative ? -e : e;
            p = q;
        }
    }
    const long double v = decimal_value(mantissa, exponent);
    value = negative ? -v : v;
    return true;
}

}  // namespace

// Walks the format once, with p keeping the place in the text. Each pass of the loop handles a run
// of white space, one literal character or one directive, and the first mismatch returns the count
// so far. The caller's arguments must match the unsuppressed directives in order and type, as
// nothing here can check them.
int rt_vscan(const char* text, const char* format, std::va_list args)
{
    const char* p = text;
    const char* f = format;
    int stored = 0;
    // Separates a result of 0 from -1 when nothing was stored: "%*d %d" on "5" converts the 5
    // without storing it, then meets the end and returns 0.
    bool converted = false;   // a conversion was attempted with input left
    while (*f != '\0') {
        if (is_space(*f)) {
            while (is_space(*f))
                ++f;
            while (is_space(*p))
                ++p;
            continue;
        }
        // A "%%" is handled as a literal: f steps to the second percent sign, and white space in
        // the text before the match is skipped.
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                while (is_space(*p))
                    ++p;
            }
            if (*p == '\0')
                return converted || stored ? stored : -1;
            if (*p != *f)
                return stored;
            ++p;
            ++f;
            continue;
        }
        ++f;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        // Zero stands for no width given.
        int width = 0;
        for (; *f >= '0' && *f <= '9'; ++f)
            width = width < 100000 ? width * 10 + (*f - '0') : width;
        // Length: 1 char, 2 short, 4 long or double, 8 long long, 'L' long double.
        int length = 0;
        if (*f == 'h') {
            length = f[1] == 'h' ? 1 : 2;
            f += length == 1 ? 2 : 1;
        } else if (*f == 'l') {
            length = f[1] == 'l' ? 8 : 4;
            f += length == 8 ? 2 : 1;
        } else if (*f == 'L') {
            length = 'L';
            ++f;
        }
        const char conversion = *f;
        if (conversion == '\0')
            return stored;
        ++f;
        // Handled before the skipping and the end test below, so %n also works at the end of the
        // text, reports the position before any white space, and is not counted as stored.
        if (conversion == 'n') {
            if (!suppress)
                *va_arg(args, int*) = int(p - text);
            continue;
        }
        // %c takes white space as data, so it alone must not skip it.
        if (conversion != 'c')
            while (is_space(*p))
                ++p;
        if (*p == '\0')
            return converted || stored ? stored : -1;
        converted = true;
        const int limit_width = width == 0 ? INT32_MAX : width;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            const int base = conversion == 'i' ? 0 : conversion == 'x' || conversion == 'X' ? 16 : 10;
            const bool is_signed = conversion == 'd' || conversion == 'i';
            // Only ll selects the 64-bit range. The shorter lengths are also held to the 32-bit
            // range and then cut: 70000 read with %hd stores 4464.
            const std::uint64_t top = length == 8 ? (is_signed ? std::uint64_t(INT64_MAX) : UINT64_MAX)
                                                  : (is_signed ? std::uint64_t(INT32_MAX) : UINT32_MAX);
            std::uint64_t magnitude;
            bool negative;
            bool overflow;
            // One more than the signed maximum is the magnitude of the most negative value.
            if (!read_integer(p, limit_width, base, is_signed ? top + 1 : top, magnitude, negative, overflow))
                return stored;
            std::uint64_t bits;
            if (is_signed) {
                // The limit passed above admits one too many for a positive number, so 2147483648
                // is brought down to 2147483647 here, while -2147483648 keeps its magnitude.
                if (!negative && magnitude > top)
                    magnitude = top;
                bits = negative ? 0 - magnitude : magnitude;
            } else if (overflow) {
                // The sign plays no part once the range is exceeded: "-4294967296" read with %u
                // gives 4294967295.
                bits = top;
            } else {
                bits = negative ? (length == 8 ? 0 - magnitude : std::uint32_t(0 - magnitude)) : magnitude;
            }
            // Leaving before va_arg keeps the remaining arguments aligned with their directives.
            if (suppress)
                break;
            if (length == 1)
                *va_arg(args, unsigned char*) = static_cast<unsigned char>(bits);
            else if (length == 2)
                *va_arg(args, unsigned short*) = static_cast<unsigned short>(bits);
            else if (length == 8)
                *va_arg(args, unsigned long long*) = bits;
            else if (length == 4)
                *va_arg(args, unsigned long*) = static_cast<unsigned long>(static_cast<std::uint32_t>(bits));
            else
                *va_arg(args, unsigned*) = static_cast<unsigned>(bits);
            ++stored;
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'E':
        case 'G': {
            long double v;
            if (!read_float(p, limit_width, v))
                return stored;
            if (suppress)
                break;
            if (length == 'L')
                *va_arg(args, long double*) = v;
            else if (length == 4)
                *va_arg(args, double*) = static_cast<double>(v);
            else
                *va_arg(args, float*) = static_cast<float>(v);
            ++stored;
            break;
        }
        case 's': {
            char* out = suppress ? nullptr : va_arg(args, char*);
            // Without a width the caller's buffer must hold the whole word and its terminator;
            // with a width of n it needs n + 1 characters.
            for (int n = 0; *p != '\0' && !is_space(*p) && (width == 0 || n < width); ++n, ++p)
                if (out != nullptr)
                    *out++ = *p;
            if (out != nullptr) {
                *out = '\0';
                ++stored;
            }
            break;
        }
        case 'c': {
            char* out = suppress ? nullptr : va_arg(args, char*);
            const int count = width == 0 ? 1 : width;
            int n = 0;
            for (; n < count && *p != '\0'; ++n, ++p)
                if (out != nullptr)
                    out[n] = *p;
            // A text too short for the count fails the directive, although the characters it had
            // are already in the caller's buffer. No terminator is added in either case.
            if (n < count)
                return stored;
            if (out != nullptr)
                ++stored;
            break;
        }
        default:
            return stored;
        }
    }
    return stored;
}

long double rt_strtold(const char* text, char** end)
{
    const char* p = text;
    while (is_space(*p))
        ++p;
    // The sign is taken once for all the forms below, which read a magnitude; it is applied at the
    // return.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long double value = 0;
    // Stays at text, not at p, unless a form below is recognised, which is how the caller learns
    // that there was no number.
    const char* stop = text;
    if (starts_with_letters(p, "inf")) {
        value = __builtin_infl();
        stop = p + (starts_with_letters(p, "infinity") ? 8 : 3);
    } else if (starts_with_letters(p, "nan")) {
        value = __builtin_nanl("");
        stop = p + 3;
        const char* q = stop;
        // The bracketed tail counts only when it is closed; otherwise the number ends right after
        // "nan".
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
            // While the top four bits are clear, another digit can be shifted in without loss.
            // "0x1.8" gives mantissa 24 and exponent -4, which is 1.5.
            if ((mantissa >> 60) == 0) {
                mantissa = mantissa << 4 | unsigned(d);
                exponent -= dot ? 4 : 0;
            } else {
                exponent += dot ? 0 : 4;
            }
        }
        if (lower(*q) == 'p') {
            const char* r = q + 1;
            const bool e_negative = *r == '-';
            if (*r == '-' || *r == '+')
                ++r;
            if (*r >= '0' && *r <= '9') {
                int e = 0;
                for (; *r >= '0' && *r <= '9'; ++r)
                    e = e < 100000 ? e * 10 + (*r - '0') : e;
                exponent += e_negative ? -e : e;
                q = r;
            }
        }
        value = static_cast<long double>(mantissa);
        for (; exponent > 0; --exponent)
            value *= 2;
        // Stopping at zero spares the remaining halvings of a very negative exponent once the
        // value has underflowed.
        for (; exponent < 0 && value != 0; ++exponent)
            value /= 2;
        stop = q;
    } else {
        const char* q = p;
        long double v;
        // A sign at this point would be a second one, which read_float would accept, so "+-5" is
        // refused here. "0x" without a hexadecimal digit also arrives here and reads as 0, ending
        // at the x.
        if (*q != '+' && *q != '-' && read_float(q, INT32_MAX, v)) {
            value = v;
            stop = q;
        }
    }
    if (end != nullptr)
        *end = const_cast<char*>(stop);
    return negative ? -value : value;
}
