// vid_settings_file.cpp -- the video settings file reader shared by the back-ends, its line scanner and the CRTC block.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vid_settings_reader.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the pixel clock and refresh rate are worked out in 80-bit extended precision");

namespace {

// White space, digits and letter case as the C library sees them in its "C" locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Reads an optional sign and decimal digits as strtoul does with a 64-bit unsigned long: a negative
// number wraps, one too large saturates. Returns the end of the number, or null when it has no digit.
const char* scan_unsigned(const char* p, std::uint64_t& value)
{
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!is_digit(*p))
        return nullptr;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v = 0;
    bool too_large = false;
    for (; is_digit(*p); ++p) {
        const unsigned d = unsigned(*p - '0');
        if (v > (most - d) / 10)
            too_large = true;
        else
            v = v * 10 + d;
    }
    value = too_large ? most : negative ? 0 - v : v;
    return p;
}

// Matches the letters of word against p regardless of case; returns the end of the match or null.
const char* scan_letters(const char* p, const char* word)
{
    for (; *word != '\0'; ++p, ++word)
        if (lower(*p) != *word)
            return nullptr;
    return p;
}

// Takes the longest text the library's %lf takes: a sign, then "nan", "inf", "infinity", a hexadecimal
// or a decimal number. The library turns that text into the value with strtod, and so does this
// (strtod reads no further than the text taken), except that "nan" is never followed into a bracketed
// tail. Returns the end of the text, or null where the library reports a matching failure.
const char* scan_real(const char* p, double& value)
{
    const char* const start = p;
    const int sign_length = *p == '-' || *p == '+' ? 1 : 0;
    const double sign = *p == '-' ? -1.0 : 1.0;
    p += sign_length;
    if (lower(*p) == 'n') {
        p = scan_letters(p, "nan");
        if (p != nullptr)
            value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return p;
    }
    if (lower(*p) == 'i') {
        p = scan_letters(p, "inf");
        if (p != nullptr && lower(*p) == 'i')
            p = scan_letters(p, "inity");
        if (p != nullptr)
            value = sign * std::numeric_limits<double>::infinity();
        return p;
    }
    bool hex = false, got_digit = false, got_dot = false, got_exponent = false;
    char exponent = 'e';
    if (*p == '0') {
        ++p;
        if (lower(*p) == 'x') {
            hex = true;
            exponent = 'p';
            ++p;
        } else {
            got_digit = true;
        }
    }
    for (;; ++p) {
        const char c = *p;
        if (is_digit(c) || (hex && !got_exponent && is_hex_digit(c)))
            got_digit = true;
        else if (got_exponent && lower(p[-1]) == exponent && (c == '-' || c == '+'))
            continue;
        else if (got_digit && !got_exponent && lower(c) == exponent)
            got_exponent = got_dot = true;
        else if (!got_dot && c == '.')
            got_dot = true;
        else
            break;
    }
    const std::ptrdiff_t length = p - start;
    if (length == sign_length || (hex && length == 2 + sign_length))
        return nullptr;
    char* end;
    value = std::strtod(start, &end);
    return end == start ? nullptr : p;
}

// Reads a word of non-blank characters, keeping what fits of it in word (size >= 2) with a terminator.
const char* scan_word(const char* p, char* word, std::size_t size)
{
    std::size_t kept = 0;
    for (; *p != '\0' && !is_space(*p); ++p)
        if (kept + 1 < size)
            word[kept++] = *p;
    word[kept] = '\0';
    return p;
}

// The conversions the scanner knows, with the target type each needs.
struct conversion {
    const char* text;
    std::size_t length;
    vid_scan_target::kind_type kind;
};
constexpr conversion conversions[] = {
    {"%hu", 3, vid_scan_target::u16},
    {"%u", 2, vid_scan_target::u32},
    {"%lf", 3, vid_scan_target::real},
    {"%s", 2, vid_scan_target::word},
};

// The conversion that f begins with, or null when it is none of them.
const conversion* find_conversion(const char* f)
{
    for (const conversion& c : conversions)
        if (std::strncmp(f, c.text, c.length) == 0)
            return &c;
    return nullptr;
}

// One piece of a line as fgets gives it with a 255-byte buffer in the text mode of DOS and Windows:
// at most 254 characters, up to and including the line feed, the carriage return of a CR LF pair
// dropped. False at the end of the file and on a read error.
bool read_piece(char* buffer, std::FILE* file)
{
    std::size_t n = 0;
    while (n < vid_line_size - 1) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        buffer[n++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n > 0 && !std::ferror(file);
}

// Truncates toward zero to a signed integer of the given width. Outside its range the processor's
// integer store gives the "integer indefinite" value, whose low 16 and 32 bits are all 0; so does this.
std::int64_t truncate(long double v, int bits)
{
    const long double limit = std::ldexp(1.0L, bits - 1);
    if (!(v > -limit - 1 && v < limit))
        return 0;
    return std::int64_t(v);
}

// True when word begins with prefix, ignoring case; a word shorter than the prefix does not.
bool begins_with(const char* word, const char* prefix)
{
    for (; *prefix != '\0'; ++word, ++prefix)
        if (*word == '\0' || lower(*word) != lower(*prefix))
            return false;
    return true;
}

// Little-endian stores into the block.
void store16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void store32(std::uint8_t* p, std::uint32_t v)
{
    store16(p, std::uint16_t(v));
    store16(p + 2, std::uint16_t(v >> 16));
}

}  // namespace

int vid_scan(const char* text, const char* format, std::initializer_list<vid_scan_target> targets)
{
    const char* p = text;
    const vid_scan_target* target = targets.begin();
    int stored = 0;
    for (const char* f = format; *f != '\0';) {
        if (is_space(*f)) {
            while (is_space(*p))
                ++p;
            ++f;
            continue;
        }
        if (*f != '%') {
            if (*p != *f)
                return stored;
            ++p;
            ++f;
            continue;
        }
        const conversion* c = find_conversion(f);
        if (c == nullptr || target == targets.end() || target->kind != c->kind)
            return stored;
        f += c->length;
        const vid_scan_target::kind_type kind = c->kind;
        while (is_space(*p))
            ++p;
        if (*p == '\0')
            return stored;
        if (kind == vid_scan_target::word) {
            p = scan_word(p, static_cast<char*>(target->at), target->size);
        } else if (kind == vid_scan_target::real) {
            double v;
            p = scan_real(p, v);
            if (p == nullptr)
                return stored;
            *static_cast<double*>(target->at) = v;
        } else {
            std::uint64_t v;
            p = scan_unsigned(p, v);
            if (p == nullptr)
                return stored;
            if (kind == vid_scan_target::u16)
                *static_cast<std::uint16_t*>(target->at) = std::uint16_t(v);
            else
                *static_cast<std::uint32_t*>(target->at) = std::uint32_t(v);
        }
        ++target;
        ++stored;
    }
    return stored;
}

crtc_block vid_build_crtc(const vid_timings& t)
{
    crtc_block block{};
    std::uint8_t* b = block.bytes;
    store16(b + crtc_horizontal_total, t.horizontal_total);
    store16(b + crtc_horizontal_sync_start, t.horizontal_sync_start);
    store16(b + crtc_horizontal_sync_end, t.horizontal_sync_end);
    store16(b + crtc_vertical_total, t.vertical_total);
    store16(b + crtc_vertical_sync_start, t.vertical_sync_start);
    store16(b + crtc_vertical_sync_end, t.vertical_sync_end);
    std::uint8_t flags = 0;
    if (!begins_with(t.scan, "NI"))
        flags |= 0x02;
    if (begins_with(t.horizontal_polarity, "'-'"))
        flags |= 0x04;
    if (begins_with(t.vertical_polarity, "'-'"))
        flags |= 0x08;
    b[crtc_flags] = flags;
    const long double hz = static_cast<long double>(t.pixel_clock_mhz) * 1000000.0L;
    store32(b + crtc_pixel_clock, std::uint32_t(truncate(hz + 0.5L, 64)));
    // The double nearest 0.01 lies just above it, so a rate that is a whole number of 0.01 Hz
    // comes out one unit lower (36 MHz over 1024 x 625 gives 5624).
    const long double totals = static_cast<long double>(t.horizontal_total) * t.vertical_total;
    const long double rate = totals == 0 ? 0 : hz / (totals * static_cast<long double>(0.01));
    store16(b + crtc_refresh_rate, std::uint16_t(truncate(rate, 32)));
    return block;
}

int vid_read_line(char* buffer, std::FILE* file)
{
    // Only the first character decides: a line that begins with a blank is significant.
    while (read_piece(buffer, file)) {
        const char c = buffer[0];
        if (c != ';' && c != '#' && c != '$' && c != '\n')
            return 1;
    }
    return 0;
}

int vid_read_settings(const char* path, crtc_block& block)
{
    block = crtc_block{};
    vid_settings.use_crtc = 1;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        vid_settings.use_crtc = 0;
        return vid_mode_no_file;
    }
    // Timings need a VBE 3.0 controller; the switches apply on older ones all the same.
    if (vid_info.version < 30)
        vid_settings.use_crtc = 0;

    vid_timings t{};
    std::uint32_t value = 0;   // the discarded numbers of the timing lines and the switches' values
    char line[vid_line_size];
    bool more = true;
    // The next significant line; once the file has ended, every later line is missing as well.
    const auto next = [&] { return more = more && vid_read_line(line, file) == 1; };
    // The first five lines must all convert fully for the timings to be used.
    const auto timing_line = [](int converted, int wanted) {
        if (converted != wanted)
            vid_settings.use_crtc = 0;
    };
    timing_line(next() ? vid_scan(line, "[%hu %hu]", {vid_settings.width, vid_settings.height}) : 0, 2);
    timing_line(next() ? vid_scan(line, "%hu %u %hu %hu %s %s",
                                  {t.horizontal_total, value, t.horizontal_sync_start, t.horizontal_sync_end,
                                   t.horizontal_polarity, t.scan})
                       : 0,
                6);
    timing_line(next() ? vid_scan(line, "%hu %u %hu %hu %s",
                                  {t.vertical_total, value, t.vertical_sync_start, t.vertical_sync_end,
                                   t.vertical_polarity})
                       : 0,
                5);
    timing_line(next() ? vid_scan(line, "%lf\n", {t.pixel_clock_mhz}) : 0, 1);
    if (!(next() && vid_scan(line, "set_crtc = %u", {value}) == 1 && value != 0))
        vid_settings.use_crtc = 0;
    if (next() && vid_scan(line, "bpp = %u", {value}) == 1)
        vid_settings.bpp = std::uint16_t(value);
    if (next() && vid_scan(line, "use_lfb = %u", {value}) == 1)
        vid_settings.use_lfb = value != 0 ? 1 : 0;
    if (next() && vid_scan(line, "use_mtrr_wc = %u", {value}) == 1)
        vid_settings.use_mtrr_wc = std::uint8_t(value);
    if (next() && vid_scan(line, "use_vsync = %u", {value}) == 1)
        vid_settings.use_vsync = std::uint8_t(value);
    std::fclose(file);

    block = vid_build_crtc(t);
    return vid_mode_file_read;
}
