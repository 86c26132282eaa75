// recording.cpp -- the recording back-end: vid_ contract over a heap buffer and a virtual clock.
#include "recording.h"

#include <cstring>

#include "vga_font_record.h"

// Stands in for a display: the vid_ calls draw nothing and never sleep, but log presents, palette
// writes and waits in one global record that the rec_ functions read back. Time is virtual, moved
// on only by vid_flip and vid_delay, with a tick timeline kept beside the milliseconds. A run
// starts with rec_reset, and vid_set_mode must supply the buffer before the first vid_flip.
recording rec;

namespace {

void note_after_shutdown()
{
    if (rec.shut_down)
        ++rec.calls_after_shutdown;
}

}  // namespace

void rec_reset()
{
    // Frees the frame memory back_buffer may point into, so the pointer is cleared too; hooks and
    // preset results also go.
    rec = recording{};
    back_buffer = nullptr;
    std::memset(&vid_settings, 0, sizeof vid_settings);
    std::memset(&vid_info, 0, sizeof vid_info);
}

std::uint64_t rec_total_wait_ms()
{
    std::uint64_t total = 0;
    for (const rec_wait& w : rec.waits)
        total += w.ms;
    return total;
}

std::uint64_t rec_hash(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::uint8_t rec_pixel(const rec_present& p, int x, int y)
{
    // Rows are settings.width bytes apart: at width 800, pixel (3, 2) is byte 1603. A present
    // whose frame was not kept makes at() throw.
    return p.frame.at(std::size_t(y) * vid_settings.width + std::size_t(x));
}

std::uint32_t rec_seed() { return 1; }

int vid_detect()
{
    ++rec.detect_calls;
    if (rec.detect_result != 0)
        return rec.detect_result;
    std::memset(&vid_info, 0, sizeof vid_info);
    vid_info.version = 20;
    std::memcpy(vid_info.signature, "REC", 4);
    return 0;
}

int vid_set_mode(const char*)
{
    ++rec.set_mode_calls;
    // Results of 2 and up leave settings and buffer untouched; lower ones set the mode and are
    // still returned.
    if (rec.set_mode_result >= 2)
        return rec.set_mode_result;
    vid_settings.width = rec.width;
    vid_settings.height = rec.height;
    vid_settings.bpp = 8;
    vid_settings.bytes_per_pixel = 1;
    vid_derive_mode_fields();
    vid_settings.mode = 0;
    vid_settings.use_crtc = 0;
    // Poison, so that a missing clear shows.
    rec.memory.assign(vid_settings.frame_size, 0xAA);
    // Taken after assign, which may move the storage.
    back_buffer = rec.memory.data();
    return rec.set_mode_result;
}

int vid_flip(int wait)
{
    note_after_shutdown();
    rec_present p;
    p.index = std::uint32_t(rec.presents.size());
    p.time_ms = rec.now_ms;
    p.wait = wait;
    p.ticks = vid_timeline_present(rec.timeline, wait);
    if (rec.hash_frames)
        p.frame_hash = rec_hash(back_buffer, vid_settings.frame_size);
    p.palette = rec.palette;
    if (rec.keep_frame && rec.keep_frame(p.index))
        p.frame.assign(back_buffer, back_buffer + vid_settings.frame_size);
    rec.presents.push_back(std::move(p));
    rec.events.push_back(rec_kind::present);
    // The hook runs before the clock advances, so now_ms still equals the present's time_ms.
    if (rec.on_present)
        rec.on_present(rec.presents.back(), back_buffer);
    rec.now_ms += rec.present_ms;
    return 0;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    note_after_shutdown();
    rec.palette[index] = {r, g, b};
    rec.palette_writes.push_back({rec.now_ms, index, r, g, b, rec.timeline.now});
    rec.events.push_back(rec_kind::palette_write);
    return 0;
}

void vid_shutdown()
{
    ++rec.shutdown_calls;
    rec.shut_down = true;
    back_buffer = nullptr;
}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height)
{
    ++rec.font_calls;
    return vga_font_record(width, height);
}

void vid_delay(std::uint32_t ms)
{
    note_after_shutdown();
    // Stamped with the wait's start: 5 ms asked at 100 logs 100, and the next event falls at 105.
    rec.waits.push_back({rec.now_ms, ms, rec.timeline.now});
    vid_timeline_wait(rec.timeline, ms);
    rec.events.push_back(rec_kind::wait);
    rec.now_ms += ms;
}
