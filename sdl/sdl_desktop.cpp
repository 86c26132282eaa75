// sdl_desktop.cpp -- the desktop's decisions of sdl_desktop.h, as plain arithmetic and logic.
#include "sdl_desktop.h"

int sdl_window_scale(int dpi, int work_width, int work_height, int width, int height)
{
    int scale = dpi / 96;
    while (scale > 1 && (width * scale > work_width || height * scale > work_height))
        --scale;
    return scale < 1 ? 1 : scale;
}

bool sdl_console_waits(const sdl_console& console, bool stopped)
{
    return !stopped && console.processes == 1 && console.has_window && console.input_is_console &&
           console.output_is_console;
}
