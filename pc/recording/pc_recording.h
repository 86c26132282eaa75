// pc_recording.h -- the recording format TPCREC01 that pc_recorder writes and pc_replay reads: its magic,
// record kinds, the layout and size of each record, its limits, and the mode record both sides share.
#pragma once

#include <array>
#include <cstdint>

using pc_dac_table = std::array<std::array<std::uint8_t, 3>, 256>;

// The file begins with the magic, then records. Little-endian throughout. Each record is a kind byte, a
// u32 payload length and the payload; a reader skips kinds it does not know.
constexpr char pc_recording_magic[8] = {'T', 'P', 'C', 'R', 'E', 'C', '0', '1'};
constexpr std::uint32_t pc_record_header_length = 1 + 4;

// Mode: u64 time (ns), u8 graphics (0 text), u8 bits per pixel, u16 width, u16 height (characters in
// text modes), u32 bytes of a scanned row, u32 refresh (mHz), u16 VBE mode, u8 BIOS mode.
constexpr std::uint8_t pc_record_mode = 'M';
constexpr std::uint32_t pc_record_mode_length = 8 + 1 + 1 + 2 + 2 + 4 + 4 + 2 + 1;
// DAC entry: u64 time, u8 index, u8 red, green, blue (6-bit, as stored).
constexpr std::uint8_t pc_record_dac = 'P';
constexpr std::uint32_t pc_record_dac_length = 8 + 1 + 3;
// BIOS wait: u64 time at its start, u32 microseconds.
constexpr std::uint8_t pc_record_wait = 'W';
constexpr std::uint32_t pc_record_wait_length = 8 + 4;
// Scanout: u64 time (a retrace end), u32 sequence number, u64 time of the last change it shows, u8 flags,
// [the palette: 256 x red, green, blue], then rows: u16 row number, u32 length, that many bytes of
// (count 1 to 255, value) runs; the row number pc_scanout_rows_end ends the list.
constexpr std::uint8_t pc_record_scanout = 'S';
constexpr std::uint8_t pc_scanout_palette = 0x01;   // flags: the palette follows
constexpr std::uint32_t pc_scanout_palette_length = 256 * 3;
constexpr std::uint16_t pc_scanout_rows_end = 0xFFFF;
// The shortest scanout: no palette and no rows, only the end of the list.
constexpr std::uint32_t pc_scanout_least_length = 8 + 4 + 8 + 1 + 2;

// The format's limits: the recorder stays within them and the reader takes nothing beyond them.
constexpr std::uint64_t pc_recording_longest_ns = std::uint64_t(1) << 40;   // 1099.5 s of recorded time
constexpr std::uint64_t pc_recording_largest = std::uint64_t(1) << 31;      // 2 GiB of file
constexpr std::uint64_t pc_recording_largest_frame = 16u << 20;             // row bytes x height

// Bytes of one pixel in a scanned row: modes of 8 bits or fewer keep one byte a pixel.
constexpr std::uint32_t pc_bytes_per_pixel(std::uint8_t bpp) { return bpp <= 8 ? 1u : (bpp + 7u) / 8u; }

// A mode record's fields, as the recorder takes them and the reader gives them back.
struct pc_mode_record {
    std::uint64_t time_ns;
    bool graphics;
    std::uint8_t bpp;
    std::uint16_t width, height;
    std::uint32_t row_bytes;        // bytes of one scanned row: width x bytes per pixel (0 in text modes)
    std::uint32_t refresh_mhz;
    std::uint16_t vbe_mode;
    std::uint8_t bios_mode;
};
