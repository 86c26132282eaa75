// sdl_display_windows.cpp -- whether tribute-sdl.exe has a display: SDL's Windows driver starts on any
// desktop, even one that cannot show a window (wine with no X display), so the probe opens a window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "sdl_backend.h"

bool sdl_display_missing(const char*, char* why, std::size_t size)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0')
        return false;
    // Never shown: a window that is not visible is not mapped, so its close waits on nothing.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) {
        DestroyWindow(window);
        return false;
    }
    std::snprintf(why, size, "no display found (Windows could not open a window)");
    return true;
}
