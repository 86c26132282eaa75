// uefi_program.h -- what the UEFI program's pieces share: the firmware's tables, the clock calibrated at
// start, COM1 and the console, the keys that stop the run, and the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "efi.h"

extern efi_system_table* uefi_system;
extern efi_handle uefi_image;

// The clock: the processor's time-stamp counter, its rate measured against the firmware's Stall at
// start. uefi_ticks_per_second is that rate.
extern std::uint64_t uefi_ticks_per_second;
inline std::uint64_t uefi_now()
{
    std::uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return std::uint64_t(high) << 32 | low;
}
void uefi_calibrate_clock();
// Spins until the counter reaches the deadline.
void uefi_spin_until(std::uint64_t deadline);

// COM1 (115200 baud, 8N1) when a UART answers there; left alone once it stops taking characters.
void uefi_serial_start();
void uefi_serial_write(const char* text, std::size_t length);
// Standard output: to COM1 at once (unless the firmware's console already goes there), and to the
// firmware's console, where it waits while the program's graphics mode is on.
void uefi_output(const char* text, std::size_t length);
// Holds console text from now (the graphics mode is on), or writes what was held (it is off).
void uefi_hold_console(bool hold);

// Reads the keys pressed so far: true once Escape or Ctrl+C has been among them.
bool uefi_stop_pressed();
// Stops the run as Ctrl+C stops tribute.exe: the mode given back, the message, status 130.
[[noreturn]] void uefi_stop();
// Gives the firmware's graphics mode back if the program's is on (the video back-end's part of the end).
void uefi_video_give_back();
// The end: the closing lines on the console and COM1, the status to the exit port where an emulator's
// can be, then a key restarts the machine.
[[noreturn]] void uefi_finish(int status);

// The run-time library's start: the heap over the block.
void uefi_libc_start(void* heap, std::size_t size);
