// pc_clock.h -- the machine's clock: virtual time that waits and polls advance, or the wall clock.
#pragma once

#include <cstdint>

// The machine's time in nanoseconds since power-on.
std::uint64_t pc_now();
// Lets virtual time pass (an access that takes time); nothing in real time, where it passes anyway.
void pc_spend(std::uint64_t ns);
// Waits until a time: virtual time jumps there, real time sleeps.
void pc_sleep_until(std::uint64_t t_ns);
// Brings the monitor up to the machine's time: scans out what the retraces since the last call showed.
void pc_sync();
// The BIOS tick count (18.2 Hz since midnight) now.
std::uint32_t pc_ticks();
