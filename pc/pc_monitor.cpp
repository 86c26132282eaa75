// pc_monitor.cpp -- the monitor: at a retrace end it scans the visible frame out of video memory through
// the DAC; a frame whose pixels or shown colours differ from the last one goes to the recorder and the
// window.
#include <cstring>
#include <vector>

#include "pc_clock.h"
#include "pc_monitor.h"
#include "pc_state.h"
#include "pc_window.h"

namespace {

// Turns video memory into a sequence of distinct pictures. pc_scan_out copies the visible rows
// into pc.scan, compares them with pc.shown, the last picture passed on, and hands only a visible
// change to the recorder and the open window. pc.shown and pc.shown_dac belong together and are
// replaced together. pc_display_changed must follow a change of pc.display, since it invalidates
// that pair and sets the next scanout time.
std::uint32_t row_bytes(const pc_display& d)
{
    // Depths up to 8 take a whole byte per pixel; above that bits round up, so 15 gives 22 / 8 = 2
    // and 24 gives 31 / 8 = 3.
    const std::uint32_t bytes_per_pixel = d.bpp <= 8 ? 1 : (d.bpp + 7u) / 8u;
    return d.width * bytes_per_pixel;
}

// Whether an 8-bit frame differs from the last one sent: in its pixels, even where different indices
// show the same colour (a later palette write shows them apart, and a reader of the recording applies
// it to the pixels it was sent), or in a DAC entry that the frame uses.
bool differs(const std::uint8_t* now, const std::uint8_t* before, std::size_t n)
{
    if (std::memcmp(now, before, n) != 0)
        return true;
    if (pc.dac == pc.shown_dac)
        return false;
    bool used[256] = {};
    for (std::size_t i = 0; i < n; ++i)
        used[now[i]] = true;
    for (int e = 0; e < 256; ++e)
        if (used[e] && pc.dac[std::size_t(e)] != pc.shown_dac[std::size_t(e)])
            return true;
    return false;
}

// Direct-colour frames are not drawn in the window: it shows them black.
void show_in_window(const std::vector<std::uint8_t>& frame, const pc_display& d)
{
    pc_window_show(d.bpp <= 8 ? frame.data() : nullptr, pc.dac, d.width, d.height);
}

}  // namespace

void pc_mark_changed()
{
    pc.dirty = true;
    pc.last_change_ns = pc_now();
}

void pc_display_changed()
{
    pc.shown_valid = false;
    pc_mark_changed();
    const pc_display& d = pc.display;
    pc_record_mode_change(pc.recorder, {pc.display.timing.origin_ns, d.graphics, d.bpp, d.width, d.height,
                                        d.graphics ? row_bytes(d) : 0, pc_refresh_mhz(d.timing), d.vbe_mode,
                                        d.bios_mode});
    pc.next_scanout_ns = pc_next_retrace_end(d.timing, d.timing.origin_ns);
    if (pc.window_open && !d.graphics)
        pc_window_show(nullptr, pc.dac, 640, 400);
}

void pc_scan_out(std::uint64_t at_ns)
{
    pc.dirty = false;
    const pc_display& d = pc.display;
    if (!d.graphics)
        return;
    const std::uint32_t row = row_bytes(d);
    const std::size_t size = std::size_t(row) * d.height;
    pc.scan.resize(size);
    for (std::uint32_t y = 0; y < d.height; ++y) {
        const std::size_t from = std::size_t(y) * d.bytes_per_line;
        std::memcpy(pc.scan.data() + std::size_t(y) * row, pc.video.data() + from, row);
    }
    const bool first = !pc.shown_valid;
    if (!first) {
        const bool changed = d.bpp <= 8 ? differs(pc.scan.data(), pc.shown.data(), size)
                                        : std::memcmp(pc.scan.data(), pc.shown.data(), size) != 0;
        if (!changed)
            return;
    }
    const bool palette_changed = first || pc.dac != pc.shown_dac;
    pc_record_frame(pc.recorder, at_ns, pc.scanouts, pc.last_change_ns, row, d.height, pc.scan.data(), first ? nullptr : pc.shown.data(),
                    palette_changed ? &pc.dac : nullptr);
    pc.shown.swap(pc.scan);
    pc.shown_dac = pc.dac;
    pc.shown_valid = true;
    ++pc.scanouts;
    if (pc.window_open)
        show_in_window(pc.shown, d);
}
