// pc_replay.h -- reads a recording back, record by record, keeping the frame and palette it shows.
// Every size, count and time is checked against the format's limits and the record's own length before
// it is used: a damaged recording is reported, never read past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc_recorder.h"

struct pc_replay {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::string damage;                     // set at the first damage; the reader goes no further

    // The last record read (a kind the reader does not know leaves all but kind as they were).
    std::uint8_t kind = 0;
    std::uint64_t time_ns = 0;              // the latest time read: records are never dated before it
    std::uint32_t sequence = 0;             // scanouts: their number and when their last change was made
    std::uint64_t changed_ns = 0;
    std::uint32_t scanouts = 0;             // scanouts read so far
    std::uint8_t index = 0;                 // DAC writes: the entry and its components
    std::array<std::uint8_t, 3> rgb{};
    std::uint32_t wait_us = 0;              // BIOS waits
    bool palette_changed = false;           // scanouts: the record carried a palette
    std::uint32_t rows_changed = 0;

    // What the screen shows after the records read so far.
    pc_mode_record mode{};
    std::vector<std::uint8_t> frame;        // mode.row_bytes x mode.height; empty in text modes
    pc_dac_table palette{};                 // 6-bit components as scanned out
};

// Starts reading a recording held in memory; false with a message when it is not one.
bool pc_replay_start(pc_replay& p, const std::vector<std::uint8_t>& bytes, std::string& error);
// Reads the next record: 1 with it in p, 0 at the end, -1 with a message (where and what) when the data
// is damaged; after damage every call returns -1 again. Kinds the reader does not know are skipped.
int pc_replay_next(pc_replay& p, std::string& error);
// The screen as 8-bit red, green, blue triplets, width x height; direct-colour modes by their masks.
// Empty in text modes, which have no frame.
std::vector<std::uint8_t> pc_replay_rgb(const pc_replay& p);
// Reads a recording file whole; false with a message when it cannot be read, does not begin like a
// recording or is larger than a recording can be.
bool pc_read_recording(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
// Reads a whole file, however large; false when it cannot be read. For the tests' own files: a recording
// from elsewhere goes through pc_read_recording.
bool pc_read_file(const std::string& path, std::vector<std::uint8_t>& bytes);
