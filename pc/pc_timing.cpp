// pc_timing.cpp -- the beam: line and pixel position from the time, port 3DAh's bits, and their edges.
#include "pc_timing.h"

namespace {

__extension__ using wide = unsigned __int128;   // products of nanoseconds and pixel clocks
constexpr std::uint64_t ns_per_s = 1000000000;

std::uint64_t frame_pixels(const pc_timing& t) { return std::uint64_t(t.htotal) * t.vtotal; }

// Pixels of the pixel clock since the timing's origin.
std::uint64_t pixels_at(const pc_timing& t, std::uint64_t ns)
{
    if (ns <= t.origin_ns)
        return 0;
    return std::uint64_t(wide(ns - t.origin_ns) * t.pixel_clock_hz / ns_per_s);
}

// The first time at which the beam has reached the absolute pixel count p.
std::uint64_t time_of(const pc_timing& t, std::uint64_t p)
{
    const wide scaled = wide(p) * ns_per_s;
    return t.origin_ns + std::uint64_t((scaled + t.pixel_clock_hz - 1) / t.pixel_clock_hz);
}

std::uint8_t status_of_pixel(const pc_timing& t, std::uint64_t in_frame)
{
    const std::uint64_t line = in_frame / t.htotal;
    const std::uint64_t x = in_frame % t.htotal;
    std::uint8_t s = 0;
    if (x >= t.hdisplay || line >= t.vdisplay)
        s |= pc_status_display_disabled;
    if (line >= t.vsync_start && line < t.vsync_end)
        s |= pc_status_vertical_retrace;
    return s;
}

// The next pixel within the frame (up to the frame's end) where something may change.
std::uint64_t next_boundary(const pc_timing& t, std::uint64_t in_frame, bool vertical_only)
{
    const std::uint64_t line = in_frame / t.htotal;
    const std::uint64_t x = in_frame % t.htotal;
    const std::uint64_t line_start = line * t.htotal;
    std::uint64_t best = frame_pixels(t);
    auto consider = [&](std::uint64_t p) {
        if (p > in_frame && p < best)
            best = p;
    };
    if (!vertical_only && line < t.vdisplay) {
        if (x < t.hdisplay)
            consider(line_start + t.hdisplay);
        consider(line_start + t.htotal);
    }
    consider(std::uint64_t(t.vdisplay) * t.htotal);
    consider(std::uint64_t(t.vsync_start) * t.htotal);
    consider(std::uint64_t(t.vsync_end) * t.htotal);
    return best;
}

// The first time strictly after ns at which the beam starts the given line of a frame.
std::uint64_t next_line_start(const pc_timing& t, std::uint64_t ns, std::uint32_t line)
{
    const std::uint64_t p = pixels_at(t, ns);
    const std::uint64_t frame = frame_pixels(t);
    std::uint64_t target = p / frame * frame + std::uint64_t(line) * t.htotal;
    while (time_of(t, target) <= ns)
        target += frame;
    return time_of(t, target);
}

}  // namespace

pc_timing pc_timing_for(std::uint32_t width, std::uint32_t height, std::uint32_t refresh_hz, std::uint64_t origin_ns)
{
    pc_timing t;
    t.hdisplay = width;
    t.htotal = (width + width / 4 + 7) / 8 * 8;
    t.vdisplay = height;
    t.vtotal = height + height / 20 + 8;
    t.vsync_start = height + (t.vtotal - height) / 4;
    t.vsync_end = t.vsync_start + 2;
    t.pixel_clock_hz = std::uint64_t(t.htotal) * t.vtotal * refresh_hz;
    t.origin_ns = origin_ns;
    return t;
}

pc_timing pc_timing_from_crtc(std::uint32_t width, std::uint32_t height, std::uint32_t htotal, std::uint32_t vtotal,
                              std::uint32_t vsync_start, std::uint32_t vsync_end, std::uint64_t pixel_clock_hz,
                              std::uint64_t origin_ns)
{
    pc_timing t;
    t.hdisplay = width;
    t.htotal = htotal;
    t.vdisplay = height;
    t.vtotal = vtotal;
    t.vsync_start = vsync_start;
    t.vsync_end = vsync_end;
    t.pixel_clock_hz = pixel_clock_hz;
    t.origin_ns = origin_ns;
    return t;
}

pc_timing pc_vga_timing(std::uint64_t origin_ns)
{
    // 25.175 MHz, 800 x 449 totals, 640 x 400 visible, sync on lines 412 and 413: 70.09 Hz.
    return pc_timing_from_crtc(640, 400, 800, 449, 412, 414, 25175000, origin_ns);
}

std::uint8_t pc_status_at(const pc_timing& t, std::uint64_t ns)
{
    return status_of_pixel(t, pixels_at(t, ns) % frame_pixels(t));
}

std::uint64_t pc_next_status_edge(const pc_timing& t, std::uint64_t ns, bool vertical_only)
{
    const std::uint64_t frame = frame_pixels(t);
    const std::uint64_t p = pixels_at(t, ns);
    std::uint64_t base = p / frame * frame;
    std::uint64_t at = p - base;
    const std::uint8_t now = status_of_pixel(t, at);
    for (;;) {
        at = next_boundary(t, at, vertical_only);
        if (at >= frame) {
            base += frame;
            at = 0;
        }
        // Every vertical boundary changes the vertical state; a horizontal one counts when the bits change.
        if (vertical_only || status_of_pixel(t, at) != now)
            return time_of(t, base + at);
    }
}

std::uint64_t pc_next_retrace_start(const pc_timing& t, std::uint64_t ns) { return next_line_start(t, ns, t.vsync_start); }

std::uint64_t pc_next_retrace_end(const pc_timing& t, std::uint64_t ns) { return next_line_start(t, ns, t.vsync_end); }

std::uint32_t pc_refresh_mhz(const pc_timing& t)
{
    return std::uint32_t(wide(t.pixel_clock_hz) * 1000 / frame_pixels(t));
}
