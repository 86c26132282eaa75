// sdl_main.cpp -- tribute-sdl: the demo through the SDL back-end, paced as TRIBUTE_PACING asks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "sdl_pacing.h"
#include "sdl_stop.h"

int main()
{
    std::string error;
    if (!sdl_pacing_from_text(std::getenv("TRIBUTE_PACING"), sdl_pacing, error)) {
        std::fprintf(stderr, "tribute-sdl: %s\n", error.c_str());
        return 2;
    }
    sdl_catch_stop_signals();
    return demo_main();
}
