// pc_recorder.h -- the recording of what the machine showed and did: DAC entries written, BIOS waits,
// display modes and every changed scanout, in the file format that pc/README.md describes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using pc_dac_table = std::array<std::array<std::uint8_t, 3>, 256>;

// The format's magic and record kinds.
constexpr char pc_recording_magic[8] = {'T', 'P', 'C', 'R', 'E', 'C', '0', '1'};
constexpr std::uint8_t pc_record_mode = 'M';
constexpr std::uint8_t pc_record_dac = 'P';
constexpr std::uint8_t pc_record_wait = 'W';
constexpr std::uint8_t pc_record_scanout = 'S';
constexpr std::uint8_t pc_scanout_palette = 0x01;   // flags: 768 palette bytes follow
constexpr std::uint16_t pc_scanout_rows_end = 0xFFFF;

struct pc_recorder {
    bool active = false;
    std::FILE* file = nullptr;
    bool in_memory = false;
    std::vector<std::uint8_t> bytes;   // in memory: the whole recording; to a file: what is not yet written
    std::uint32_t dac_writes = 0, waits = 0, scanouts = 0, modes = 0;
};

// Starts a recording into a file (false when it cannot be created) or into memory.
bool pc_recorder_start(pc_recorder& r, const std::string& path, bool in_memory);
// Writes what is left and closes the file.
void pc_recorder_stop(pc_recorder& r);

struct pc_mode_record {
    std::uint64_t time_ns;
    bool graphics;
    std::uint8_t bpp;
    std::uint16_t width, height;
    std::uint32_t row_bytes;        // bytes of one scanned row: width x bytes per pixel
    std::uint32_t refresh_mhz;
    std::uint16_t vbe_mode;
    std::uint8_t bios_mode;
};
void pc_record_mode_change(pc_recorder& r, const pc_mode_record& m);
void pc_record_dac_write(pc_recorder& r, std::uint64_t time_ns, std::uint8_t index, const std::array<std::uint8_t, 3>& rgb);
void pc_record_bios_wait(pc_recorder& r, std::uint64_t time_ns, std::uint32_t microseconds);
// A scanout: the rows of frame that differ from previous (all rows when previous is null), and the
// DAC when palette is not null. Rows are row_bytes long.
void pc_record_frame(pc_recorder& r, std::uint64_t time_ns, std::uint32_t sequence, std::uint32_t row_bytes,
                     std::uint16_t height, const std::uint8_t* frame, const std::uint8_t* previous,
                     const pc_dac_table* palette);
