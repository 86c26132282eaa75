// sdl_desktop_test.cpp -- the desktop's decisions of sdl_desktop.h: the window's whole-number scale
// from the display's and the console's wait before it closes.
#include <gtest/gtest.h>

#include "sdl_desktop.h"

namespace {

// Checks two pure decisions from tables of cases, with no window or console opened: the inputs go
// in as plain numbers and flags, and a failure prints the case's description. The scale cases use
// an 800 x 600 window and count 96 dpi as 100 %, so 191 dpi still gives 1 and 192 gives 2 if the
// work area has room.
TEST(SdlWindowScale, TheWholeNumberPartOfTheDisplaysScaleThatFits)
{
    struct scale_case {
        const char* what;
        int dpi, work_width, work_height;
        int scale;
    };
    // Both limits count: 288 dpi allows 3, but 3 x 600 = 1800 rows exceed 1752, which leaves 2. An
    // exact fit passes, as 2 x 800 = 1600 columns do. The result never drops below 1, even for
    // zeros.
    const scale_case cases[] = {
        {"100 %, a 1920 x 1080 display", 96, 1920, 1032, 1},
        {"125 %", 120, 1920, 1032, 1},
        {"150 %", 144, 2560, 1380, 1},
        {"175 %", 168, 3840, 2088, 1},
        {"199 %", 191, 3840, 2088, 1},
        {"200 %, a 4K display", 192, 3840, 2088, 2},
        {"250 %", 240, 3840, 2088, 2},
        {"300 %, a 4K display", 288, 3840, 2088, 3},
        {"300 %, but 1800 rows do not fit 1752", 288, 3840, 1752, 2},
        {"200 % on a 1920 x 1080 display: 1200 rows do not fit", 192, 1920, 1032, 1},
        {"400 % on a 5K display", 384, 5120, 2800, 4},
        {"below 100 %", 72, 1024, 740, 1},
        {"a display that reports nothing", 0, 0, 0, 1},
        {"the work area just fits twice the window", 192, 1600, 1200, 2},
        {"one pixel short", 192, 1599, 1200, 1},
    };
    for (const scale_case& c : cases)
        EXPECT_EQ(sdl_window_scale(c.dpi, c.work_width, c.work_height, 800, 600), c.scale) << c.what;
}

TEST(SdlConsoleWait, OnlyAConsoleOfItsOwnWithAWindowAndNoRedirectionWaits)
{
    struct wait_case {
        const char* what;
        sdl_console console;
        bool stopped;
        bool waits;
    };
    // The first number is how many processes share the console, then come its visible window,
    // standard input and standard output. Changing any one of them from the first case, or setting
    // stopped, is enough to end the wait.
    const wait_case cases[] = {
        {"a double-click: a console of its own", {1, true, true, true}, false, true},
        {"from cmd or PowerShell: the shell shares the console", {2, true, true, true}, false, false},
        {"from a batch file in cmd", {3, true, true, true}, false, false},
        {"standard input from a file", {1, true, false, true}, false, false},
        {"standard output into a file or pipe", {1, true, true, false}, false, false},
        {"both redirected", {1, true, false, false}, false, false},
        {"a console whose window is hidden: a terminal hosts it (wine from a terminal)", {1, false, true, true}, false, false},
        {"no console at all", {0, false, false, false}, false, false},
        {"stopped by the user: Ctrl+C, a window's close", {1, true, true, true}, true, false},
    };
    for (const wait_case& c : cases)
        EXPECT_EQ(sdl_console_waits(c.console, c.stopped), c.waits) << c.what;
}

}  // namespace
