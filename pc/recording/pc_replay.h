// pc_replay.h -- reads a recording back, record by record, keeping the frame and palette it shows.
// Every size, count and time is checked against the format's limits and the record's own length before
// it is used: a damaged recording is reported, never read past. A recording in memory is read where it
// is; a file is read a record at a time, so that what is held stays within a frame and a record of the
// largest mode whatever the file's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc_recorder.h"

// A recording file open for reading by position: copies of a replay share it, each at its own place.
struct pc_replay_file {
    int fd = -1;
    std::string path;
    ~pc_replay_file();
};

struct pc_replay {
    const std::uint8_t* data = nullptr;     // a recording in memory; null when it is read from file
    std::shared_ptr<const pc_replay_file> file;
    std::shared_ptr<const std::vector<std::uint8_t>> held;   // what data points into, when the replay owns it
    std::vector<std::uint8_t> record;       // from a file: the payload of the record being read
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

// Starts reading a recording held in memory (bytes must outlive the reading); false with a message
// when it is not one.
bool pc_replay_start(pc_replay& p, const std::vector<std::uint8_t>& bytes, std::string& error);
// Starts reading the recording file at path. A regular file's size is checked before anything is read
// and its records are then read one at a time; what cannot be read by position (a pipe, a device) is
// read whole first, at most a recording's largest size. False with a message when the file cannot be
// read, is larger than a recording can be or does not begin like one. A copy of p reads on from where p
// stood, apart from it: a copy made here reads the recording again from its start.
bool pc_replay_open(pc_replay& p, const std::string& path, std::string& error);
// Reads the next record: 1 with it in p, 0 at the end, -1 with a message (where and what) when the data
// is damaged; after damage every call returns -1 again. Kinds the reader does not know are skipped.
int pc_replay_next(pc_replay& p, std::string& error);
// The screen as 8-bit red, green, blue triplets, width x height; direct-colour modes by their masks.
// Empty in text modes, which have no frame.
std::vector<std::uint8_t> pc_replay_rgb(const pc_replay& p);
// Reads a recording file whole; false with a message when it cannot be read, does not begin like a
// recording or is larger than a recording can be (a regular file's size is checked before it is read).
bool pc_read_recording(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
// Reads a whole file, however large; false when it cannot be read. For the tests' own files: a recording
// from elsewhere goes through pc_read_recording.
bool pc_read_file(const std::string& path, std::vector<std::uint8_t>& bytes);
