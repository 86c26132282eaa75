// memory_backend.h -- the memory back-end: the contract over a heap buffer with a virtual clock, keeping
// every present, palette write and wait, so whole scenes run headless in milliseconds (tests, tools, the export).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "vid.h"
#include "vid_timeline.h"

using mem_rgb = std::array<std::uint8_t, 3>;
using mem_palette = std::array<mem_rgb, 256>;

struct mem_present {
    std::uint32_t index;                 // 0 for the first present of the run
    std::uint64_t time_ms;               // virtual time when it was presented
    std::int64_t ticks;                  // when it is shown on the reference timeline
    int wait;                            // vid_flip's argument
    std::uint64_t frame_hash = 0;        // FNV-1a of the whole frame (0 when hash_frames is off)
    mem_palette palette;                 // the palette it was shown with
    std::vector<std::uint8_t> frame;     // the whole frame, only when keep_frame chose it
};

struct mem_palette_write {
    std::uint64_t time_ms;
    std::uint8_t index, r, g, b;
    std::int64_t ticks = 0;  // on the reference timeline
};

struct mem_wait {
    std::uint64_t time_ms;   // virtual time when the wait began
    std::uint32_t ms;
    std::int64_t ticks = 0;  // when it began on the reference timeline
};

enum class mem_kind : std::uint8_t { present, palette_write, wait };

struct memory_backend {
    // Settings a test may change before gfx_init (mem_reset restores them).
    int detect_result = 0;                   // what vid_detect returns
    int set_mode_result = 1;                 // what vid_set_mode returns
    std::uint16_t width = 800, height = 600; // the mode vid_set_mode provides
    std::uint32_t present_ms = 0;            // virtual time a present takes
    std::function<bool(std::uint32_t)> keep_frame;  // which presents keep their whole frame
    bool hash_frames = true;                 // fill frame_hash (a consumer of on_present may not need it)
    // Called at every present, after it is recorded, with the back buffer it shows: a consumer streams
    // the frames from here instead of keeping them (the video export).
    std::function<void(const mem_present&, const std::uint8_t* frame)> on_present;

    // What was seen.
    std::uint64_t now_ms = 0;
    vid_timeline timeline;                   // the same run on the reference timeline
    std::vector<mem_present> presents;
    std::vector<mem_palette_write> palette_writes;
    std::vector<mem_wait> waits;
    std::vector<mem_kind> events;            // every present, palette write and wait in order
    mem_palette palette{};
    int detect_calls = 0, set_mode_calls = 0, shutdown_calls = 0, font_calls = 0;
    bool shut_down = false;
    int calls_after_shutdown = 0;            // presents, palette writes and waits after vid_shutdown
    std::vector<std::uint8_t> storage;       // the back buffer's storage
};

extern memory_backend mem;

// Forgets everything and restores the settings; the back buffer is released.
void mem_reset();
// Sum of every wait's milliseconds.
std::uint64_t mem_total_wait_ms();
// FNV-1a of a byte range, as frame_hash holds it.
std::uint64_t mem_hash(const std::uint8_t* bytes, std::size_t length);
// Pixel (x, y) of a kept present's frame.
std::uint8_t mem_pixel(const mem_present& p, int x, int y);
// The seed both forms of the back-end give the demo: always 1, so that every run draws the same.
std::uint32_t mem_seed();
