// sdl_stop.h -- what ends tribute-sdl before the demo does: SIGINT and SIGTERM (on Windows the
// console's Ctrl+C, Ctrl+Break and close) and the window's close.
#pragma once

#include <atomic>

// The signal that asked the run to stop, 0 while none did. A POSIX signal handler writes it, and on
// Windows the console's handler on a thread of the system's own while the main thread reads it: an
// atomic that takes no lock is the one object both may share (a lock could be held by the very code
// the signal interrupted).
extern std::atomic<int> sdl_stop_signal;
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is written from a signal handler");

// Catches SIGINT and SIGTERM into sdl_stop_signal, without restarting the sleep they interrupt; a
// signal the process was started with ignored stays ignored. On POSIX systems a watchdog thread ends
// the process itself, with the stop's line and status, when the run has not stopped 400 ms after the
// signal and is not in a plain wait: the display does not answer. tribute-sdl calls it before SDL starts,
// so that SDL leaves the two signals to it. On Windows it catches the console's events into
// sdl_stop_signal instead.
void sdl_catch_stop_signals();
// The name of the stop sdl_stop_signal holds, for the closing line ("SIGINT", "Ctrl+C"), and the
// status the process ends with after it (128 + the signal's number; 130 for the console's events).
const char* sdl_stop_name(int number);
int sdl_stop_status(int number);

// Set by the one that writes a stop's closing line (sdl_stop_if_asked, once the display is given back,
// or the watchdog of sdl_stop_posix.cpp when the display does not let the run stop): the other then
// writes none, and the watchdog leaves the exit to the main thread.
extern std::atomic<bool> sdl_stop_told;
// Above 0 while the run sleeps in a plain wait (SDL_Delay) that ends by itself and touches no display:
// the watchdog leaves a stop to that wait's end.
extern std::atomic<int> sdl_stop_in_wait;

// Whether a signal or the window's close asks the run to end; reads SDL's pending events.
bool sdl_stop_asked();
// Whether a stop was asked so far, without reading events: the user ended the run.
bool sdl_stopped();

// Called first in main. On Windows, a console opened for the program alone (a double-click on it)
// closes with it: there it asks for a key at exit, after the closing message or a failure's words, so
// that they can be read (sdl_console_waits, sdl_desktop.h). Nothing elsewhere.
void sdl_hold_own_console();
// When a stop was asked: gives the display back and ends the process, with sdl_stop_status after a
// signal and 0 after the window was closed, each with one line on standard error.
// The demo has no way out of its scenes, so the process ends here, as gfx_init's failures do.
void sdl_stop_if_asked();
