// credits.cpp -- the credits page, printed line by line with the text cursor and faded in and out.
#include "demo.h"
#include "gfx.h"

void demo_credits()
{
    // The flash left entry 0 white.
    demo_set_grey(0, 0, 0);
    demo_set_grey(8, 63, 255);
    gfx_clear(0, 1);
    gfx_set_cursor(0, 0);
    for (const char* line : credits_lines)
        gfx_printf(0, 8, 0, "%s\n", line);
    card_fade(15, 3000, 15, 1);
}
