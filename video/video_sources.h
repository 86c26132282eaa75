// video_sources.h -- where the export's screens come from: the demo in tribute-sdl's form on the
// memory back-end, or tribute-dos's demo on the simulated PC, each on the reference timeline.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video_convert.h"

// What happens on screen, in the order it happens, each at its instant in ticks.
struct video_sink {
    std::function<void(std::int64_t ticks, const std::uint8_t* frame, std::size_t row_bytes)> frame;
    std::function<void(std::int64_t ticks, std::uint8_t index, const video_rgb& colour)> colour;  // 8-bit
};

// A scene of the run and its start on the reference timeline.
struct video_scene_start {
    const char* name;
    std::int64_t ticks;
};

// The run in tribute-sdl's form, told once without its frames: its length and where each scene starts.
struct video_plan {
    std::int64_t length = 0;
    std::vector<video_scene_start> scenes;
};

// The sdl form's plan, from a run of the demo that keeps nothing but the timeline.
video_plan video_sdl_plan();
// Runs the demo in tribute-sdl's form on the memory back-end, telling sink every present and
// palette write; returns the run's length in ticks.
std::int64_t video_sdl_run(const video_sink& sink);

// Runs tribute-pc (the program at pc_path) on its default profile, headless in virtual time, and
// takes its recording through a pipe; false with a message when it cannot or the run fails, when the
// recording grows far beyond the demo's (256 MiB), or when stop is set meanwhile (tribute-pc is then
// killed at once).
bool video_pc_record(const std::string& pc_path, std::vector<std::uint8_t>& recording, std::string& error,
                     const volatile sig_atomic_t* stop = nullptr);
// The recording's length on the reference timeline, which starts at the 800 x 600 x 8 mode set: its
// recorded times from there, to the tick; false with a message when it is not a recording of that
// mode at 70 Hz.
bool video_pc_length(const std::vector<std::uint8_t>& recording, std::int64_t& length, std::string& error);
// Tells sink every DAC write of the recording (widened from 6 bits) and every scanout (its frame and
// the DAC it was shown through), each at its own recorded time on the reference timeline; false with a
// message when the recording is damaged.
bool video_pc_replay(const std::vector<std::uint8_t>& recording, const video_sink& sink, std::string& error);
