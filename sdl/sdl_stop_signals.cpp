// sdl_stop_signals.cpp -- tribute-sdl's stops on POSIX systems: SIGINT and SIGTERM, each noted for sdl_stop.cpp.
#include <csignal>
#include <initializer_list>

#include "sdl_stop.h"

namespace {

void note_signal(int number) { sdl_stop_signal.store(number); }

}  // namespace

void sdl_catch_stop_signals()
{
    struct sigaction action{};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a sleep ends when the signal comes
    for (int number : {SIGINT, SIGTERM}) {
        // A shell starts a background job with SIGINT ignored, so that Ctrl+C is not for it: it stays so.
        struct sigaction before{};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

const char* sdl_stop_name(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

int sdl_stop_status(int number) { return 128 + number; }

// A terminal outlives the programs it runs: nothing to hold.
void sdl_hold_own_console() {}
