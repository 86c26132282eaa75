// pc_clock.cpp -- the machine's clock: virtual time that accesses and waits advance, or the wall clock;
// and the monitor's turn at every vertical retrace that the clock passes.
#include <thread>

#include "pc_clock.h"
#include "pc_monitor.h"
#include "pc_state.h"
#include "pc_window.h"

namespace {

// The PIT's 1193182 Hz divided by 65536, and the ticks of a day.
constexpr std::uint64_t pit_hz = 1193182;
constexpr std::uint32_t ticks_per_day = 0x1800B0;
// Real-time sleeps wake at least this often so that the monitor window stays answered.
constexpr std::uint64_t longest_sleep_ns = 20000000;

}  // namespace

std::uint64_t pc_now()
{
    if (pc.clock == pc_clock_kind::virtual_time)
        return pc.now_ns;
    const auto elapsed = std::chrono::steady_clock::now() - pc.started;
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void pc_sync()
{
    const std::uint64_t t = pc_now();
    if (t < pc.next_scanout_ns)
        return;
    // Between the last access and now nothing was written: every retrace end in between shows the
    // same picture, so only the first of them can differ from what was shown before.
    if (pc.dirty)
        pc_scan_out(pc.next_scanout_ns);
    pc.next_scanout_ns = pc_next_retrace_end(pc.display.timing, t);
}

void pc_spend(std::uint64_t ns)
{
    if (pc.clock == pc_clock_kind::virtual_time)
        pc.now_ns += ns;
    pc_sync();
}

void pc_sleep_until(std::uint64_t t_ns)
{
    if (pc.clock == pc_clock_kind::virtual_time) {
        if (t_ns > pc.now_ns)
            pc.now_ns = t_ns;
        pc_sync();
        return;
    }
    for (;;) {
        pc_sync();
        if (pc.window_open)
            pc_window_pump();
        const std::uint64_t now = pc_now();
        if (now >= t_ns)
            return;
        const std::uint64_t step = std::min(t_ns - now, longest_sleep_ns);
        std::this_thread::sleep_for(std::chrono::nanoseconds(step));
    }
}

std::uint32_t pc_ticks()
{
    // In microseconds the product stays within 64 bits for half a year of uptime.
    const std::uint64_t since = pc_now() / 1000 * pit_hz / (65536ull * 1000000ull);
    return std::uint32_t((pc.boot_ticks + since) % ticks_per_day);
}
