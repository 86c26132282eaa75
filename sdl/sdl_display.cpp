// sdl_display.cpp -- whether SDL found a display on POSIX systems: not when it fell back to a driver that shows nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_backend.h"

bool sdl_display_missing(const char* driver, char* why, std::size_t size)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0')
        return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return false;
    std::snprintf(why, size, "SDL chose its \"%s\" driver, which shows nothing", driver);
    return true;
}

// The desktop's scale is not known to SDL 1.2 programs here; SDL12COMPAT_WINDOW_SCALING is the user's.
void sdl_scale_window_for_display() {}
