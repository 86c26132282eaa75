// pc_machine.cpp -- power-on and power-off of the simulated PC.
#include <ctime>

#include "pc.h"
#include "pc_bios.h"
#include "pc_bus.h"
#include "pc_clock.h"
#include "pc_window.h"

pc_machine pc;
std::uint32_t pc_power_ons;

namespace {

constexpr std::size_t descriptor_count = 64;
// Virtual time starts at 08:00 in the morning.
constexpr std::uint32_t virtual_boot_ticks = 524354;

// The tick count of the build machine's local time of day, for a machine that runs in real time.
std::uint32_t ticks_of_local_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::uint64_t seconds = std::uint64_t(local.tm_hour) * 3600 + std::uint64_t(local.tm_min) * 60 + std::uint64_t(local.tm_sec);
    return std::uint32_t(seconds * 1193182 / 65536);
}

}  // namespace

bool pc_power_on(const pc_options& options, std::string& error)
{
    pc_power_off();
    pc = pc_machine{};
    ++pc_power_ons;
    pc.profile = options.profile != nullptr ? *options.profile : pc_profiles().front();
    pc.clock = options.clock;
    pc.started = std::chrono::steady_clock::now();
    pc.boot_ticks = options.clock == pc_clock_kind::virtual_time ? virtual_boot_ticks : ticks_of_local_time();
    pc.video.assign(std::size_t(pc.profile.memory_64k) * 65536, 0);
    pc.descriptors.assign(descriptor_count, pc_descriptor{false, 0, 0});
    pc.tracing = options.trace;
    pc_build_memory();
    if (options.monitor_window) {
        if (!pc_window_open(error))
            return false;
        pc.window_open = true;
    }
    // After the window, so that a machine that does not start leaves no recording, and because the
    // window's start sets the signals too.
    if (!options.record_path.empty() || options.record_in_memory) {
        if (!pc_recorder_start(pc.recorder, options.record_path, options.record_in_memory)) {
            error = pc.recorder.error;
            return false;
        }
        pc_recorder_catch_signals(pc.recorder);
    }
    pc.display = pc_text_display();
    pc_set_display(pc.display, true);
    return true;
}

bool pc_end_recording(std::string& error)
{
    if (pc_recorder_stop(pc.recorder))
        return true;
    error = pc.recorder.error;
    return false;
}

void pc_power_off()
{
    if (pc.memory.empty())
        return;
    pc_sync();
    pc_recorder_stop(pc.recorder);
    if (pc.window_open)
        pc_window_close();
    pc.window_open = false;
}
