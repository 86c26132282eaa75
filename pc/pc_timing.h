// pc_timing.h -- the beam of the simulated display: what port 3DAh reads at a time, and when it changes.
#pragma once

#include <cstdint>

// Beam timing of the mode on display, in pixels of its pixel clock.
struct pc_timing {
    std::uint32_t htotal, hdisplay;
    std::uint32_t vtotal, vdisplay, vsync_start, vsync_end;   // lines
    std::uint64_t pixel_clock_hz;
    std::uint64_t origin_ns;   // the beam was at pixel 0 of a frame at this time
};

// Input status 1 bits.
constexpr std::uint8_t pc_status_display_disabled = 0x01;
constexpr std::uint8_t pc_status_vertical_retrace = 0x08;

// Timing of a mode set without CRTC timings: totals a quarter and a twentieth above the visible
// size, at the rate given.
pc_timing pc_timing_for(std::uint32_t width, std::uint32_t height, std::uint32_t refresh_hz, std::uint64_t origin_ns);
// Timing from a CRTC block's totals, sync lines and pixel clock.
pc_timing pc_timing_from_crtc(std::uint32_t width, std::uint32_t height, std::uint32_t htotal, std::uint32_t vtotal,
                              std::uint32_t vsync_start, std::uint32_t vsync_end, std::uint64_t pixel_clock_hz,
                              std::uint64_t origin_ns);
// The VGA's 70 Hz timing of 400-line modes: text mode 3 and mode 13h.
pc_timing pc_vga_timing(std::uint64_t origin_ns);
// Port 3DAh at a time.
std::uint8_t pc_status_at(const pc_timing& t, std::uint64_t ns);
// The first time after ns at which port 3DAh reads differently; vertical_only ignores horizontal blanking.
std::uint64_t pc_next_status_edge(const pc_timing& t, std::uint64_t ns, bool vertical_only);
// The first start, and the first end, of a vertical retrace strictly after ns.
std::uint64_t pc_next_retrace_start(const pc_timing& t, std::uint64_t ns);
std::uint64_t pc_next_retrace_end(const pc_timing& t, std::uint64_t ns);
// Frames per second, in millihertz.
std::uint32_t pc_refresh_mhz(const pc_timing& t);
