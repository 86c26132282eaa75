// tribute_sdl_main.cpp -- the entry of tribute-sdl: a console of its own held open at exit (Windows),
// the pace TRIBUTE_PACING asks for and the stop signals caught before SDL starts, then the demo on the
// SDL back-end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "sdl_pacing.h"
#include "sdl_stop.h"

int main()
{
    sdl_hold_own_console();
    std::string error;
    if (!sdl_pacing_from_text(std::getenv("TRIBUTE_PACING"), sdl_pacing, error)) {
        std::fprintf(stderr, "tribute-sdl: %s\n", error.c_str());
        return 2;
    }
    sdl_catch_stop_signals();
    return demo_main();
}
