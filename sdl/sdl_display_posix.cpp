// sdl_display_posix.cpp -- whether SDL found a display on POSIX systems: not when it fell back to a driver that shows nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_backend.h"

namespace {

const char* set_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

bool sdl_display_missing(const char* driver, char* why, std::size_t size)
{
    if (set_value("SDL_VIDEODRIVER") != nullptr)
        return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return false;
    // SDL falls back to a driver that shows nothing both when no display is named and when the one
    // named does not answer: the second is a display to mend, not a missing one.
    const char* x = set_value("DISPLAY");
    const char* wayland = set_value("WAYLAND_DISPLAY");
    if (x != nullptr && wayland != nullptr)
        std::snprintf(why, size, "neither the X server DISPLAY names (%s) nor the Wayland display WAYLAND_DISPLAY names (%s) could be opened",
                      x, wayland);
    else if (x != nullptr)
        std::snprintf(why, size, "the X server DISPLAY names (%s) could not be opened", x);
    else if (wayland != nullptr)
        std::snprintf(why, size, "the Wayland display WAYLAND_DISPLAY names (%s) could not be opened", wayland);
    else
        std::snprintf(why, size, "no display found (SDL chose its \"%s\" driver, which shows nothing)", driver);
    return true;
}

// The desktop's scale is not known to SDL 1.2 programs here; SDL12COMPAT_WINDOW_SCALING is the user's.
void sdl_scale_window_for_display() {}
