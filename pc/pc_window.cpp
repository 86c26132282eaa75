// pc_window.cpp -- the simulated monitor's window, drawn with SDL 1.2 as a 32-bit surface.
#include "pc_window.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vid_colour.h"

namespace {

// Null while no window is open, which the functions below test. SDL owns the surface, so it is
// never freed here.
SDL_Surface* surface;

// Asked for no driver and finding no display, SDL settles by itself on one of these, which show
// nothing: the run would go by unseen.
bool picked_invisible_driver(std::string& driver)
{
    // A driver the user names is accepted even if it shows nothing; an empty variable counts as
    // not set.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0')
        return false;
    char name[64] = "";
    // SDL knows its driver's name only once video is initialised, so this has to run after
    // SDL_Init.
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return false;
    driver = name;
    return driver == "offscreen" || driver == "dummy";
}

}  // namespace

bool pc_window_open(std::string& error)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        error = std::string("cannot open the monitor window: ") + SDL_GetError();
        return false;
    }
    std::string driver;
    if (picked_invisible_driver(driver)) {
        error = "cannot open the monitor window: no display (SDL chose its " + driver +
                " video driver, which shows nothing); TRIBUTE_PC_MONITOR=none runs without the monitor";
        SDL_Quit();
        return false;
    }
    // SDL turns these signals into a quit event; the machine is simply switched off by them instead.
    std::signal(SIGINT, SIG_DFL);
    // Both resets have to follow SDL_Init, which installs SDL's own handlers.
    std::signal(SIGTERM, SIG_DFL);
    SDL_WM_SetCaption("tribute-pc: simulated monitor", "tribute-pc");
    surface = SDL_SetVideoMode(640, 400, 32, SDL_SWSURFACE);
    if (surface == nullptr) {
        error = std::string("cannot open the monitor window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    return true;
}

void pc_window_show(const std::uint8_t* indices, const std::array<std::array<std::uint8_t, 3>, 256>& palette,
                    int width, int height)
{
    if (surface == nullptr)
        return;
    if (surface->w != width || surface->h != height) {
        // SDL releases the old surface here, so the old pointer must not be used again. If the
        // call fails, surface is null and later frames are dropped.
        surface = SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
        if (surface == nullptr)
            return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    // The 256 colours are mapped once.
    Uint32 colours[256];
    for (int i = 0; i < 256; ++i) {
        const auto& c = palette[std::size_t(i)];
        colours[i] = indices != nullptr
                         ? SDL_MapRGB(surface->format, vid_dac_to_8bit(c[0]), vid_dac_to_8bit(c[1]), vid_dac_to_8bit(c[2]))
                         : SDL_MapRGB(surface->format, 0, 0, 0);
    }
    for (int y = 0; y < height; ++y) {
        // The pitch is in bytes and may exceed width * 4, so rows are stepped in bytes before the
        // cast to pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + std::size_t(y) * surface->pitch);
        const std::uint8_t* in = indices != nullptr ? indices + std::size_t(y) * width : nullptr;
        for (int x = 0; x < width; ++x)
            row[x] = colours[in != nullptr ? in[x] : 0];
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_Flip(surface);
    // Events are served with each frame shown, so a closed window is noticed while frames keep
    // coming.
    pc_window_pump();
}

void pc_window_pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) {
            std::fprintf(stderr, "tribute-pc: the monitor window was closed\n");
            // This does not return, so a call to pc_window_show can end the program too.
            std::exit(1);
        }
}

void pc_window_close()
{
    if (surface == nullptr)
        return;
    // Cleared so that a second close does nothing and a later pc_window_show returns at once.
    surface = nullptr;
    SDL_Quit();
}
