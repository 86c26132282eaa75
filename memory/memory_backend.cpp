// memory_backend.cpp -- the memory back-end: vid_ contract over a heap buffer and a virtual clock.
#include "memory_backend.h"

#include <cstring>

#include "vga_font_record.h"

// Stands in for a display by carrying out the vid_ calls on one global record. The mode call sizes
// a heap buffer and points back_buffer at it; each flip, colour write and delay then logs itself
// with the current virtual time. Flips and delays advance that time, so nothing really sleeps.
// Call mem_reset before changing settings for a run, since it discards those as well as the logs.
memory_backend mem;

namespace {

void note_after_shutdown()
{
    if (mem.shut_down)
        ++mem.calls_after_shutdown;
}

}  // namespace

void mem_reset()
{
    mem = memory_backend{};
    back_buffer = nullptr;
    std::memset(&vid_settings, 0, sizeof vid_settings);
    std::memset(&vid_info, 0, sizeof vid_info);
}

std::uint64_t mem_total_wait_ms()
{
    std::uint64_t total = 0;
    for (const mem_wait& w : mem.waits)
        total += w.ms;
    return total;
}

std::uint64_t mem_hash(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::uint8_t mem_pixel(const mem_present& p, int x, int y)
{
    // Row-major index: at width 800, pixel (5, 2) is byte 1605. The width is the current mode's,
    // and at() throws when the present kept no frame.
    return p.frame.at(std::size_t(y) * vid_settings.width + std::size_t(x));
}

std::uint32_t mem_seed() { return 1; }

int vid_detect()
{
    ++mem.detect_calls;
    if (mem.detect_result != 0)
        return mem.detect_result;
    std::memset(&vid_info, 0, sizeof vid_info);
    vid_info.version = 20;
    std::memcpy(vid_info.signature, "REC", 4);
    return 0;
}

int vid_set_mode(const char*)
{
    ++mem.set_mode_calls;
    // Results of 2 and up leave vid_settings and the buffer untouched; 0 and 1 both set the mode.
    if (mem.set_mode_result >= 2)
        return mem.set_mode_result;
    vid_settings.width = mem.width;
    vid_settings.height = mem.height;
    vid_settings.bpp = 8;
    vid_settings.bytes_per_pixel = 1;
    vid_derive_mode_fields();
    vid_settings.mode = 0;
    vid_settings.use_crtc = 0;
    // Poison, so that a missing clear shows.
    mem.storage.assign(vid_settings.frame_size, 0xAA);
    back_buffer = mem.storage.data();
    return mem.set_mode_result;
}

int vid_flip(int wait)
{
    note_after_shutdown();
    mem_present p;
    p.index = std::uint32_t(mem.presents.size());
    p.time_ms = mem.now_ms;
    p.wait = wait;
    p.ticks = vid_timeline_present(mem.timeline, wait);
    if (mem.hash_frames)
        p.frame_hash = mem_hash(back_buffer, vid_settings.frame_size);
    p.palette = mem.palette;
    if (mem.keep_frame && mem.keep_frame(p.index))
        p.frame.assign(back_buffer, back_buffer + vid_settings.frame_size);
    // Stored before the callback runs, which gets a reference into the vector; a later present may
    // invalidate it.
    mem.presents.push_back(std::move(p));
    mem.events.push_back(mem_kind::present);
    if (mem.on_present)
        mem.on_present(mem.presents.back(), back_buffer);
    mem.now_ms += mem.present_ms;
    return 0;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    note_after_shutdown();
    mem.palette[index] = {r, g, b};
    mem.palette_writes.push_back({mem.now_ms, index, r, g, b, mem.timeline.now});
    mem.events.push_back(mem_kind::palette_write);
    return 0;
}

void vid_shutdown()
{
    ++mem.shutdown_calls;
    mem.shut_down = true;
    back_buffer = nullptr;
}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height)
{
    ++mem.font_calls;
    return vga_font_record(width, height);
}

void vid_delay(std::uint32_t ms)
{
    note_after_shutdown();
    // Logged before either clock moves: a 100 ms wait begun at 40 is stored with 40, and the next
    // event sees 140.
    mem.waits.push_back({mem.now_ms, ms, mem.timeline.now});
    vid_timeline_wait(mem.timeline, ms);
    mem.events.push_back(mem_kind::wait);
    mem.now_ms += ms;
}
