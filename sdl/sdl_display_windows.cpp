// sdl_display_windows.cpp -- whether tribute-sdl.exe has a display: SDL's Windows driver starts on any
// desktop, even one that cannot show a window (wine with no X display), so the probe opens a window;
// and the window's size on a scaled display.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "sdl_backend.h"
#include "sdl_desktop.h"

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

namespace {

// The display's scale in dots per inch (96 is 100 %): the primary display's own (GetDpiForMonitor,
// Windows 8.1 and later, in shcore.dll), else the system's (GetDpiForSystem, Windows 10 1607 and
// later), each found at run time so that the program starts on older systems too; 96 without either.
// The manifest makes the process aware of each display's scale, so the system never stretches the
// window and these are the display's real figures.
int display_dpi(HMONITOR monitor)
{
    using dpi_for_monitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        const auto get = reinterpret_cast<dpi_for_monitor>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        // MDT_EFFECTIVE_DPI (0): the scale the user chose for the display.
        const bool known = get != nullptr && get(monitor, 0, &x, &y) == S_OK && x != 0;
        FreeLibrary(shcore);
        if (known)
            return int(x);
    }
    using dpi_for_system = UINT(WINAPI*)();
    const auto system = reinterpret_cast<dpi_for_system>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
    return system != nullptr ? int(system()) : 96;
}

}  // namespace

void sdl_scale_window_for_display()
{
    if (std::getenv("SDL12COMPAT_WINDOW_SCALING") != nullptr)
        return;
    // SDL opens the window on the primary display, which holds the desktop's origin.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info))
        return;
    const int width = vid_settings.width != 0 ? vid_settings.width : 800;
    const int height = vid_settings.height != 0 ? vid_settings.height : 600;
    const int scale = sdl_window_scale(display_dpi(monitor), int(info.rcWork.right - info.rcWork.left),
                                       int(info.rcWork.bottom - info.rcWork.top), width, height);
    if (scale <= 1)
        return;
    // Read by sdl12-compat through the C run-time's environment, which _putenv changes (SDL's DLLs
    // share the program's msvcrt.dll). Nearest-neighbour scaling: each pixel a whole square.
    char setting[48];
    std::snprintf(setting, sizeof setting, "SDL12COMPAT_WINDOW_SCALING=%d", scale);
    _putenv(setting);
    if (std::getenv("SDL12COMPAT_SCALE_METHOD") == nullptr)
        _putenv("SDL12COMPAT_SCALE_METHOD=nearest");
}
