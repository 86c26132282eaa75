// rt_format.cpp -- printf formatting: each directive read, then converted by the function of its family;
// numbers converted by hand.
#include "rt_format.h"

#include <cstdint>

namespace {

struct directive {
    bool left, plus, space, alternate, zero;
    int width;
    int precision;     // -1 when none was given
    char length;       // 0 none, 1 char, 2 short, 4 long, 8 long long, 'z' size_t, 't' ptrdiff_t, 'j' intmax_t
    char conversion;   // '\0' when the format ends inside the directive
};

void put_char(rt_output& out, char c)
{
    if (out.used == out.size && out.flush != nullptr)
        out.flush(out);
    if (out.used < out.size)
        out.buffer[out.used++] = c;
    ++out.total;
}

void put_repeated(rt_output& out, char c, int count)
{
    for (int i = 0; i < count; ++i)
        put_char(out, c);
}

// A converted field: sign or prefix, zeros from the precision, the digits, padded to the width.
void put_field(rt_output& out, const directive& d, const char* prefix, int prefix_length,
               const char* digits, int digit_length, int zeros)
{
    int length = prefix_length + zeros + digit_length;
    int pad = d.width > length ? d.width - length : 0;
    if (!d.left && !d.zero)
        put_repeated(out, ' ', pad);
    rt_put(out, prefix, std::size_t(prefix_length));
    if (!d.left && d.zero)
        put_repeated(out, '0', pad);
    put_repeated(out, '0', zeros);
    rt_put(out, digits, std::size_t(digit_length));
    if (d.left)
        put_repeated(out, ' ', pad);
}

void put_integer(rt_output& out, directive d, std::uintmax_t value, bool negative, unsigned base, bool upper,
                 const char* base_prefix)
{
    char digits[24];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::uintmax_t v = value; v != 0; v /= base)
        digits[sizeof digits - 1 - n++] = set[v % base];
    // A precision of 0 prints nothing for the value 0; otherwise 0 is one digit.
    if (value == 0 && d.precision != 0)
        digits[sizeof digits - 1 - n++] = '0';
    char prefix[2];
    int prefix_length = 0;
    if (negative)
        prefix[prefix_length++] = '-';
    else if (d.plus)
        prefix[prefix_length++] = '+';
    else if (d.space)
        prefix[prefix_length++] = ' ';
    int zeros = d.precision > n ? d.precision - n : 0;
    if (d.alternate && base_prefix != nullptr && value != 0) {
        prefix[0] = base_prefix[0];
        prefix[1] = base_prefix[1];
        prefix_length = 2;
    }
    // Octal's alternate form makes the first digit a zero.
    if (d.alternate && base == 8 && zeros == 0 && (n == 0 || digits[sizeof digits - n] != '0'))
        zeros = 1;
    if (d.precision >= 0)
        d.zero = false;
    put_field(out, d, prefix, prefix_length, digits + sizeof digits - n, n, zeros);
}

// Reads one directive from just after its '%': flags, width, precision, length and conversion, a '*'
// taking its number from the arguments. p is left after the conversion, or at the format's end.
directive read_directive(const char*& p, std::va_list* args)
{
    directive d{false, false, false, false, false, 0, -1, 0, '\0'};
    for (;; ++p) {
        if (*p == '-')
            d.left = true;
        else if (*p == '+')
            d.plus = true;
        else if (*p == ' ')
            d.space = true;
        else if (*p == '#')
            d.alternate = true;
        else if (*p == '0')
            d.zero = true;
        else
            break;
    }
    if (*p == '*') {
        d.width = va_arg(*args, int);
        if (d.width < 0) {
            d.left = true;
            d.width = d.width == INT32_MIN ? 0 : -d.width;
        }
        ++p;
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            d.width = d.width < 100000 ? d.width * 10 + (*p - '0') : d.width;
    }
    if (*p == '.') {
        ++p;
        d.precision = 0;
        if (*p == '*') {
            d.precision = va_arg(*args, int);
            if (d.precision < 0)
                d.precision = -1;
            ++p;
        } else {
            for (; *p >= '0' && *p <= '9'; ++p)
                d.precision = d.precision < 100000 ? d.precision * 10 + (*p - '0') : d.precision;
        }
    }
    if (*p == 'h') {
        d.length = p[1] == 'h' ? 1 : 2;
        p += d.length == 1 ? 2 : 1;
    } else if (*p == 'l') {
        d.length = p[1] == 'l' ? 8 : 4;
        p += d.length == 8 ? 2 : 1;
    } else if (*p == 'z' || *p == 't' || *p == 'j') {
        d.length = *p++;
    }
    d.conversion = *p;
    if (d.conversion != '\0')
        ++p;
    return d;
}

// %d and %i: the argument of the directive's length, cut to it, as sign and magnitude.
void convert_signed(rt_output& out, const directive& d, std::va_list* args)
{
    std::intmax_t v;
    if (d.length == 8 || d.length == 'j')
        v = va_arg(*args, long long);
    else if (d.length == 4)
        v = va_arg(*args, long);
    else if (d.length == 'z' || d.length == 't')
        v = va_arg(*args, std::ptrdiff_t);
    else
        v = va_arg(*args, int);
    if (d.length == 1)
        v = static_cast<signed char>(v);
    else if (d.length == 2)
        v = static_cast<short>(v);
    const bool negative = v < 0;
    const std::uintmax_t magnitude = negative ? 0 - std::uintmax_t(v) : std::uintmax_t(v);
    put_integer(out, d, magnitude, negative, 10, false, nullptr);
}

// %u, %o, %x and %X: the argument of the directive's length, cut to it, with no sign.
void convert_unsigned(rt_output& out, directive d, std::va_list* args)
{
    std::uintmax_t v;
    if (d.length == 8 || d.length == 'j')
        v = va_arg(*args, unsigned long long);
    else if (d.length == 4)
        v = va_arg(*args, unsigned long);
    else if (d.length == 'z' || d.length == 't')
        v = va_arg(*args, std::size_t);
    else
        v = va_arg(*args, unsigned);
    if (d.length == 1)
        v = static_cast<unsigned char>(v);
    else if (d.length == 2)
        v = static_cast<unsigned short>(v);
    d.plus = d.space = false;
    if (d.conversion == 'u')
        put_integer(out, d, v, false, 10, false, nullptr);
    else if (d.conversion == 'o')
        put_integer(out, d, v, false, 8, false, nullptr);
    else
        put_integer(out, d, v, false, 16, d.conversion == 'X', d.conversion == 'X' ? "0X" : "0x");
}

// %p: the address in hexadecimal, always with 0x.
void convert_pointer(rt_output& out, directive d, std::va_list* args)
{
    d.alternate = true;
    d.plus = d.space = false;
    put_integer(out, d, reinterpret_cast<std::uintptr_t>(va_arg(*args, void*)), false, 16, false, "0x");
}

// %c: one character, padded with spaces.
void convert_char(rt_output& out, directive d, std::va_list* args)
{
    const char c = char(va_arg(*args, int));
    d.zero = false;
    put_field(out, d, "", 0, &c, 1, 0);
}

// %s: the string up to the precision, "(null)" for a null pointer, padded with spaces.
void convert_string(rt_output& out, directive d, std::va_list* args)
{
    const char* s = va_arg(*args, const char*);
    if (s == nullptr)
        s = "(null)";
    int n = 0;
    while ((d.precision < 0 || n < d.precision) && s[n] != '\0')
        ++n;
    d.zero = false;
    put_field(out, d, "", 0, s, n, 0);
}

}  // namespace

void rt_put(rt_output& out, const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        put_char(out, text[i]);
}

std::size_t rt_vformat(rt_output& out, const char* format, std::va_list args)
{
    // A copy the conversions take their arguments from, one after another.
    std::va_list ap;
    va_copy(ap, args);
    const std::size_t start = out.total;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            put_char(out, *p++);
            continue;
        }
        const char* begin = p++;
        const directive d = read_directive(p, &ap);
        switch (d.conversion) {
        case 'd':
        case 'i':
            convert_signed(out, d, &ap);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            convert_unsigned(out, d, &ap);
            break;
        case 'p':
            convert_pointer(out, d, &ap);
            break;
        case 'c':
            convert_char(out, d, &ap);
            break;
        case 's':
            convert_string(out, d, &ap);
            break;
        case '%':
            put_char(out, '%');
            break;
        default:
            // An unknown conversion, or the format's end inside the directive: the directive as written.
            rt_put(out, begin, std::size_t(p - begin));
            break;
        }
    }
    va_end(ap);
    return out.total - start;
}

int rt_vsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args)
{
    rt_output out{buffer, size == 0 ? 0 : size - 1, 0, 0, nullptr};
    const std::size_t n = rt_vformat(out, format, args);
    if (size != 0)
        buffer[out.used] = '\0';
    return n > std::size_t(INT32_MAX) ? -1 : int(n);
}
