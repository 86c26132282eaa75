// sdl_desktop.h -- what tribute-sdl decides from the desktop it runs on, apart from the calls that ask
// the system (sdl_display_windows.cpp, sdl_stop_windows.cpp), so that the tests check it on any system:
// how much a scaled display enlarges the window, and whether a console of the program's own waits for
// a key before it closes.
#pragma once

// The whole number the window is enlarged by on a display of dpi dots per inch (96 is 100 %), whose
// work area (the desktop less the task bar) is work_width x work_height pixels: the whole-number part
// of the display's scale (1 from 100 to 199 %, 2 from 200 to 299 %, ...), lowered until the enlarged
// width x height fits the work area, and never below 1. Whole numbers keep every pixel sharp.
int sdl_window_scale(int dpi, int work_width, int work_height, int width, int height);

// The console tribute-sdl.exe writes its messages to, as the system describes it.
struct sdl_console {
    unsigned processes;       // the processes attached to it, this one included (GetConsoleProcessList)
    bool has_window;          // it has a window of its own shown on the desktop (GetConsoleWindow,
                              // IsWindowVisible): not a terminal's hidden stand-in for one
    bool input_is_console;    // standard input reads from it, not from a file or pipe
    bool output_is_console;   // standard output writes to it, not to a file or pipe
};
// Whether, before the program ends, it asks for a key ("Press any key to close this window."): only
// when the console was opened for it alone (a double-click in the file manager; from cmd or PowerShell
// the shell shares it), has a window that would close with the program (a terminal that hosts the
// console keeps its own window, so there is none to hold), and both standard input and output are
// the console's; and not when the user stopped the run (Ctrl+C, Ctrl+Break, the console window's close
// or the demo window's), who has seen the end already.
bool sdl_console_waits(const sdl_console& console, bool stopped);
