// sdl_stop.cpp -- a stop the platform caught (sdl_stop_posix.cpp, sdl_stop_windows.cpp) or the
// window's close ends the run: the display given back, one line, the status.
#include "sdl_stop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "sdl_backend.h"
#include "vid.h"

std::atomic<int> sdl_stop_signal{0};
std::atomic<bool> sdl_stop_told{false};
std::atomic<int> sdl_stop_in_wait{0};

namespace {

bool window_closed = false;

}  // namespace

bool sdl_stop_asked()
{
    if (sdl_stop_signal.load() != 0)
        return true;
    // Events come only while a window is open; nothing else in the program reads them. An expose is
    // noted for the wait or present under way to answer (sdl_repaint_if_exposed).
    SDL_Event event;
    while (sdl_screen.surface != nullptr && SDL_PollEvent(&event) == 1) {
        if (event.type == SDL_QUIT)
            window_closed = true;
        else if (event.type == SDL_VIDEOEXPOSE)
            sdl_screen.exposed = true;
    }
    return window_closed;
}

bool sdl_stopped() { return sdl_stop_signal.load() != 0 || window_closed; }

void sdl_stop_if_asked()
{
    if (!sdl_stop_asked())
        return;
    const int number = sdl_stop_signal.load();
    vid_shutdown();
    std::fflush(stdout);
    const bool told = sdl_stop_told.exchange(true);
    if (number == 0) {
        if (!told)
            std::fprintf(stderr, "tribute-sdl: the window was closed\n");
        std::exit(0);
    }
    if (!told)
        std::fprintf(stderr, "tribute-sdl: stopped by %s\n", sdl_stop_name(number));
    std::exit(sdl_stop_status(number));
}
