// sdl_stop_windows.cpp -- tribute-sdl.exe's stops: the console's Ctrl+C, Ctrl+Break and close, each
// noted for sdl_stop.cpp as the Linux program notes SIGINT; and the console of its own held open at exit.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "sdl_desktop.h"
#include "sdl_stop.h"

namespace {

// While the program waits for a key at exit, a console event ends the wait instead (set to an event
// the wait watches).
std::atomic<HANDLE> key_wait_end{nullptr};

// The system runs this on a thread of its own, while the main thread draws or sleeps; the main
// thread sees the note at its next look, within one sleep slice, through the atomic.
//
// A parent may start the program with Ctrl+C ignored: cmd's `start /b`, CREATE_NEW_PROCESS_GROUP, or
// SetConsoleCtrlHandler(NULL, TRUE) before it starts the program. That state is the process's own,
// inherited at its start, and Windows documents no call that reads it, only what it does: while it
// is set the system calls no handler of the process for Ctrl+C (Ctrl+Break and the console's close
// still come). So the program keeps it by leaving it alone: it adds its handler to the list
// (SetConsoleCtrlHandler(handler, TRUE), which does not touch the state) and never calls
// SetConsoleCtrlHandler(NULL, FALSE), which would clear it; and neither does SDL. The console's input
// mode (GetConsoleMode's ENABLE_PROCESSED_INPUT) is another matter: shared by every program on the
// console, it says whether Ctrl+C is a signal at all or a key; when it is a key nobody is stopped.
BOOL WINAPI note_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    sdl_stop_signal.store(int(event) + 1);
    if (HANDLE wait = key_wait_end.load())
        SetEvent(wait);
    if (event == CTRL_CLOSE_EVENT) {
        // Once this returns, the system ends the process at once; it waits up to 5 s for the main
        // thread to give the display back and exit, which ends this thread too.
        Sleep(INFINITE);
    }
    return TRUE;
}

// The console as the system describes it, for sdl_console_waits.
sdl_console console_now()
{
    sdl_console c{};
    DWORD processes[4];
    c.processes = GetConsoleProcessList(processes, 4);
    const HWND window = GetConsoleWindow();
    c.has_window = window != nullptr && IsWindowVisible(window);
    DWORD mode = 0;
    c.input_is_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    c.output_is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    return c;
}

bool is_modifier(WORD key)
{
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// At exit: in a console of the program's own, the line and a key. Keys pressed during the demo are
// dropped first; a modifier alone (Alt of Alt+Tab) is no answer; a console event ends the wait too.
void wait_for_key_in_own_console()
{
    if (!sdl_console_waits(console_now(), sdl_stopped()))
        return;
    std::fputs("Press any key to close this window.\n", stdout);
    std::fflush(stdout);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    key_wait_end.store(ended);
    FlushConsoleInputBuffer(input);
    for (;;) {
        HANDLE watched[2] = {input, ended};
        const DWORD n = ended != nullptr ? 2 : 1;
        if (WaitForMultipleObjects(n, watched, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0)
            break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_modifier(record.Event.KeyEvent.wVirtualKeyCode))
            break;
    }
}

}  // namespace

void sdl_catch_stop_signals() { SetConsoleCtrlHandler(note_console_event, TRUE); }

void sdl_hold_own_console() { std::atexit(wait_for_key_in_own_console); }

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
