// pc_replay.h -- reads a recording back, record by record, keeping the frame and palette it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc_recorder.h"

struct pc_replay {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    // The last record read.
    std::uint8_t kind = 0;
    std::uint64_t time_ns = 0;
    std::uint32_t sequence = 0;             // scanouts
    std::uint8_t index = 0;                 // DAC writes: the entry and its components
    std::array<std::uint8_t, 3> rgb{};
    std::uint32_t wait_us = 0;              // BIOS waits
    bool palette_changed = false;           // scanouts: the record carried a palette
    std::uint32_t rows_changed = 0;

    // What the screen shows after the records read so far.
    pc_mode_record mode{};
    std::vector<std::uint8_t> frame;        // mode.row_bytes x mode.height
    pc_dac_table palette{};                 // 6-bit components as scanned out
};

// Starts reading a recording held in memory; false with a message when it is not one.
bool pc_replay_start(pc_replay& p, const std::vector<std::uint8_t>& bytes, std::string& error);
// Reads the next record: 1 with it in p, 0 at the end, -1 with a message when the data is damaged.
int pc_replay_next(pc_replay& p, std::string& error);
// The screen as 8-bit red, green, blue triplets, width x height; direct-colour modes by their masks.
std::vector<std::uint8_t> pc_replay_rgb(const pc_replay& p);
// Reads a whole file; false when it cannot be read.
bool pc_read_file(const std::string& path, std::vector<std::uint8_t>& bytes);
