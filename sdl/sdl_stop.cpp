// sdl_stop.cpp -- SIGINT, SIGTERM and the window's close end the run: the display given back, one line, the status.
#include "sdl_stop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "sdl_backend.h"
#include "vid.h"

volatile std::sig_atomic_t sdl_stop_signal = 0;

namespace {

bool window_closed = false;

void note_signal(int number) { sdl_stop_signal = number; }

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

bool sdl_stop_asked()
{
    if (sdl_stop_signal != 0)
        return true;
    // Events come only while a window is open; nothing else in the program reads them.
    SDL_Event event;
    while (sdl_screen.surface != nullptr && SDL_PollEvent(&event) == 1)
        if (event.type == SDL_QUIT)
            window_closed = true;
    return window_closed;
}

void sdl_stop_if_asked()
{
    if (!sdl_stop_asked())
        return;
    const int number = sdl_stop_signal;
    vid_shutdown();
    std::fflush(stdout);
    if (number == 0) {
        std::fprintf(stderr, "tribute-sdl: the window was closed\n");
        std::exit(0);
    }
    std::fprintf(stderr, "tribute-sdl: stopped by %s\n", number == SIGINT ? "SIGINT" : "SIGTERM");
    std::exit(128 + number);
}
