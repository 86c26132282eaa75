// demo_data.cpp -- the demo's texts: the greetings line and the credits page.
#include "demo.h"

const char greetings_text[] =
    "                                "
    "Greetz to: Ivor Landquist, Wyn, Tropolinks, wobblerx700, Osgood, Tarmo Quellin, Mirvoth, "
    "Owen R Vale and all other Lumen hackers over the World by:"
    "  ";
static_assert(sizeof greetings_text == greetings_length + 1);

// At most 32 characters a line: the camera's screen is 32 cells wide.
const char* const credits_lines[10] = {
    "This demo was written in",
    "Tessela K 4.52 + Vantrix 2.1,",
    "running on Pocketcam secondary",
    "80186 compatible CPU (not V!SOR)",
    "at few MHz (like PC-XT machine)",
    "with total 1MB RAM, 64kB avail.",
    "for user code, calling GFX API.",
    "Build datetime: 9.4.2005 at 3:36",
    "Code size: 16319 B",
    "http://quorx.example/tribute",
};
