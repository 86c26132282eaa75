// sdl_stop.h -- what ends tribute-sdl before the demo does: SIGINT, SIGTERM and the window's close.
#pragma once

#include <csignal>

// The signal that asked the run to stop, 0 while none did.
extern volatile std::sig_atomic_t sdl_stop_signal;

// Catches SIGINT and SIGTERM into sdl_stop_signal, without restarting the sleep they interrupt; a
// signal the process was started with ignored stays ignored. tribute-sdl calls it before SDL starts,
// so that SDL leaves the two signals to it.
void sdl_catch_stop_signals();

// Whether a signal or the window's close asks the run to end; reads SDL's pending events.
bool sdl_stop_asked();
// When a stop was asked: gives the display back and ends the process, with 128 + the signal's
// number after a signal and 0 after the window was closed, each with one line on standard error.
// The demo has no way out of its scenes, so the process ends here, as gfx_init's failures do.
void sdl_stop_if_asked();
