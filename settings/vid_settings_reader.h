// vid_settings_reader.h -- the settings-file reader's own parts: its line reader, its scanner and the
// CRTC block it builds. Private to the reader; its tests and the fuzz target include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "vid.h"

// Returns 1 with the next significant line in the caller's vid_line_size buffer, 0 at end of file.
constexpr int vid_line_size = 255;
int vid_read_line(char* buffer, std::FILE* file);

// One destination of vid_scan, bound to a variable of the conversion's type: std::uint16_t for %hu,
// std::uint32_t for %u, double for %lf, a character array for %s. The array receives the word's
// first size - 1 characters and a terminator; the rest of the word is passed over, so a long word
// in the file can never overrun it.
struct vid_scan_target {
    enum kind_type : std::uint8_t { u16, u32, real, word };
    kind_type kind;
    void* at;
    std::size_t size;
    vid_scan_target(std::uint16_t& v) : kind(u16), at(&v), size(sizeof v) {}
    vid_scan_target(std::uint32_t& v) : kind(u32), at(&v), size(sizeof v) {}
    vid_scan_target(double& v) : kind(real), at(&v), size(sizeof v) {}
    template <std::size_t n>
    vid_scan_target(char (&text)[n]) : kind(word), at(text), size(n)
    {
        static_assert(n > 1);
    }
};

// Converts text by a format of blanks, ordinary characters and the conversions %hu, %u, %lf and %s
// exactly as the C library's sscanf does (a 64-bit library's unsigned wrapping included), storing
// into targets in order. Returns the number of values stored; 0 also where sscanf would return EOF.
// A conversion that is none of the four, or whose target is missing or of another type, ends the scan.
int vid_scan(const char* text, const char* format, std::initializer_list<vid_scan_target> targets);

// The timing lines of the settings file as read, each word cut to the characters that count.
struct vid_timings {
    std::uint16_t horizontal_total, horizontal_sync_start, horizontal_sync_end;
    std::uint16_t vertical_total, vertical_sync_start, vertical_sync_end;
    char horizontal_polarity[4];   // "'-'" means negative sync
    char scan[3];                  // "NI" means not interlaced
    char vertical_polarity[4];
    double pixel_clock_mhz;
};
// The VBE 3.0 CRTC block for these timings. Flags: interlaced unless the scan word begins with "NI",
// negative sync where a polarity word begins with "'-'", case ignored. The pixel clock (rounded to
// the Hz, low 32 bits) and the refresh rate in 0.01 Hz are worked out in 80-bit extended precision;
// a zero product of the totals or a rate outside the signed 32-bit range gives a rate of 0.
crtc_block vid_build_crtc(const vid_timings& timings);
