// pc_window.cpp -- the simulated monitor's window, drawn with SDL 1.2 as a 32-bit surface.
#include "pc_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Surface* surface;

}  // namespace

bool pc_window_open(std::string& error)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        error = std::string("cannot open the monitor window: ") + SDL_GetError();
        return false;
    }
    SDL_WM_SetCaption("tribute-pc: simulated monitor", "tribute-pc");
    surface = SDL_SetVideoMode(640, 400, 32, SDL_SWSURFACE);
    if (surface == nullptr) {
        error = std::string("cannot open the monitor window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    return true;
}

void pc_window_show(const std::uint8_t* rgb, int width, int height)
{
    if (surface == nullptr)
        return;
    if (surface->w != width || surface->h != height) {
        surface = SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
        if (surface == nullptr)
            return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const SDL_PixelFormat* f = surface->format;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + std::size_t(y) * surface->pitch);
        const std::uint8_t* in = rgb + std::size_t(y) * width * 3;
        for (int x = 0; x < width; ++x, in += 3)
            row[x] = SDL_MapRGB(f, in[0], in[1], in[2]);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_Flip(surface);
    pc_window_pump();
}

void pc_window_pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) {
            std::fprintf(stderr, "tribute-pc: the monitor window was closed\n");
            std::exit(1);
        }
}

void pc_window_close()
{
    if (surface == nullptr)
        return;
    surface = nullptr;
    SDL_Quit();
}
