// pc_recorder.h -- the recording of what the machine showed and did: DAC entries written, BIOS waits,
// display modes and every changed scanout, in the file format of pc_recording.h (pc/README.md shows it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc_recording.h"

struct pc_recorder {
    bool active = false;
    bool in_memory = false;
    int fd = -1;                       // the file written: a temporary name beside path, or path itself
    int folder_fd = -1;                // the folder of path, where the temporary file is renamed
    std::string path;                  // the name the recording was asked for, as given
    std::string name, temporary;       // names within the folder; temporary is empty when path is written in place
    std::vector<std::uint8_t> bytes;   // in memory: the whole recording; to a file: what is not yet written
    std::uint64_t size = 0;            // bytes of the recording so far, written or not
    std::uint64_t last_ns = 0;         // the latest time recorded: no record is dated before it
    bool stopped = false;              // a failure or a limit ended the recording; later records are dropped
    bool write_failed = false;         // the file could not be written whole
    std::string error;                 // what stopped it, or why it could not start
    std::uint32_t dac_writes = 0, waits = 0, scanouts = 0, modes = 0;
};

// Starts a recording into a file or into memory; false with r.error when the file cannot be created.
// A regular file is written under a temporary name beside it, no longer than the longest name the
// folder takes, and takes its name when complete. A pipe waits a few seconds at most for its reader
// to come; then its writes wait for the reader as a file's wait for the disk, until a signal ends them.
bool pc_recorder_start(pc_recorder& r, const std::string& path, bool in_memory);
// Writes what is left and closes the file, which then holds the whole recording. False with r.error
// when the recording is not whole: a write failed (the temporary file is removed; a file written in
// place is cut short) or a limit of the format stopped it early (the file holds what came before).
bool pc_recorder_stop(pc_recorder& r);
// From now until the recording stops, every signal whose default action ends the process (SIGHUP,
// SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, ..., the real-time ones), but the program's own
// faults, first completes the file as pc_recorder_stop does, then takes its default action. A pipe's
// reader that does not take the rest within half a second of the signal does not hold it up: the recording is
// then cut short, and says so. SIGPIPE and SIGXFSZ are ignored, so that a pipe whose reader has gone
// or a file size limit fails the write as a full disk does. Signals the process ignores stay ignored,
// and those another part of it handles stay its.
// Called after whatever else sets these signals (the window's start does).
void pc_recorder_catch_signals(pc_recorder& r);

void pc_record_mode_change(pc_recorder& r, const pc_mode_record& m);
void pc_record_dac_write(pc_recorder& r, std::uint64_t time_ns, std::uint8_t index, const std::array<std::uint8_t, 3>& rgb);
void pc_record_bios_wait(pc_recorder& r, std::uint64_t time_ns, std::uint32_t microseconds);
// A scanout: when the last change it shows was made, the rows of frame that differ from previous (all
// rows when previous is null), and the DAC when palette is not null. Rows are row_bytes long.
void pc_record_frame(pc_recorder& r, std::uint64_t time_ns, std::uint32_t sequence, std::uint64_t changed_ns,
                     std::uint32_t row_bytes,
                     std::uint16_t height, const std::uint8_t* frame, const std::uint8_t* previous,
                     const pc_dac_table* palette);
