// pc.h -- the simulated PC as tribute-pc and the tests start it: power-on with a profile and a clock.
#pragma once

#include <string>

#include "pc_state.h"

struct pc_options {
    const pc_profile* profile = nullptr;       // null: the default
    pc_clock_kind clock = pc_clock_kind::virtual_time;
    bool monitor_window = false;               // show the screen in a window (SDL)
    std::string record_path = {};              // empty: no recording file
    bool record_in_memory = false;             // keep the recording in pc.recorder.bytes
    bool trace = false;                        // note every seam call in pc.events
};

// A fresh machine: memory, BIOS and controller of the profile, text mode 3, the clock at 0. False with
// a message when the recording cannot be created or the window cannot open.
bool pc_power_on(const pc_options& options, std::string& error);
// Ends the recording (the file is complete afterwards) and closes the monitor window.
void pc_power_off();
// Ends the recording only, as the program exits: the window goes with the process; its connection may
// already be lost (the window system gone), and closing it then would never return. False with a
// message when the recording is not whole (a write failed, or it reached a limit of its format).
bool pc_end_recording(std::string& error);

// Powers on a machine of the named profile with the other options as given (their profile is replaced):
// how the tests and benchmarks start theirs. False with a message when no profile has the name or
// pc_power_on fails.
bool pc_power_on_profile(const std::string& profile, pc_options options, std::string& error);

// The machine's options from the environment (TRIBUTE_PC_PROFILE, TRIBUTE_PC_CLOCK,
// TRIBUTE_PC_MONITOR, TRIBUTE_PC_RECORD); false with a message in error when one is not understood.
bool pc_options_from_environment(pc_options& options, std::string& error);
