// sdl_stop_windows.cpp -- tribute-sdl.exe's stops: the console's Ctrl+C, Ctrl+Break and close, each
// noted for sdl_stop.cpp as the Linux program notes SIGINT.
#include <windows.h>

#include "sdl_stop.h"

namespace {

// The system runs this on a thread of its own, while the main thread draws or sleeps; the main
// thread sees the note at its next look, within one sleep slice, through the atomic.
BOOL WINAPI note_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    sdl_stop_signal.store(int(event) + 1);
    if (event == CTRL_CLOSE_EVENT) {
        // Once this returns, the system ends the process at once; it waits up to 5 s for the main
        // thread to give the display back and exit, which ends this thread too.
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void sdl_catch_stop_signals() { SetConsoleCtrlHandler(note_console_event, TRUE); }

const char* sdl_stop_name(int number)
{
    switch (number - 1) {
    case CTRL_C_EVENT: return "Ctrl+C";
    case CTRL_BREAK_EVENT: return "Ctrl+Break";
    default: return "the console window's close";
    }
}

// As SIGINT ends the Linux program: every console event is the user's interrupt.
int sdl_stop_status(int) { return 130; }
