// cards.cpp -- start-up, the three title cards with their fade, the end of the demo and the scenes in their order.
#include <cstdio>
#include <cstdlib>

#include "demo.h"
#include "gfx.h"

// Shows text cards by changing palette entry 8 alone: the letters are drawn once in that entry,
// and card_fade raises and lowers its grey before a clear removes them. demo_start_up has to run
// before the other scenes, as it sets the mode and seeds rand. demo_main walks the whole scene
// list, while demo_scenes leaves the shutdown to its caller.
void card_fade(std::uint16_t in_delay, std::uint16_t hold, std::uint16_t out_delay, std::uint8_t present_early)
{
    for (int step = 0; step < 64; ++step) {
        const std::uint8_t v = per_build(std::uint8_t(step), std::uint8_t(4 * step));
        gfx_set_color(8, v, v, v);
        gfx_delay(in_delay);
        // Waits until entry 8 is black, so text drawn but not yet shown does not flash up in its
        // old colour.
        if (present_early && step == 0)
            gfx_update();
    }
    gfx_delay(hold);
    for (int step = 0; step < 64; ++step) {
        const std::uint8_t v = per_build(std::uint8_t(63 - step), std::uint8_t(4 * (63 - step)));
        gfx_set_color(8, v, v, v);
        gfx_delay(out_delay);
    }
    gfx_clear(0, 1);
}

void demo_start_up()
{
    scene_reset();
    gfx_init();
    std::srand(vid_build.random_seed());
    for (int i = 0; i < 15; ++i)
        demo_set_color(std::uint8_t(i), start_palette[i]);
    gfx_clear(0, 0);
}

void demo_title_cards()
{
    // Each line is centred for the camera's 22-pixel cells: x = (704 - 22 x length) / 2.
    gfx_text("Quorx presents:", 187, 216, 8, 0, vid_build.card1_at_once);
    card_fade(40, 1000, 10, std::uint8_t(!vid_build.card1_at_once));

    gfx_text("a small tribute to", 154, 144, 8, 0, 0);
    gfx_text("AMBER HORIZONS", 198, 216, 8, 0, 0);
    gfx_text("by Night Orbit", 198, 288, 8, 0, 0);
    // Only the last line presents, so all four appear together, unseen at first because the
    // previous fade left entry 8 black.
    gfx_text("released in 1993", 176, 360, 8, 0, 1);
    card_fade(16, 2100, 10, 0);

    gfx_text("Now running on:", 187, 168, 8, 0, 0);
    gfx_text("Lumen Pocketcam Z40", 143, 240, 8, 0, 0);
    gfx_text("digital camera", 198, 312, 8, 0, 1);
    card_fade(16, 1500, 10, 0);
}

void demo_end()
{
    vid_shutdown();
    std::puts("This was a PC-version for debugging [Kestr->TK]\n"
              "First presented on Drevon 2005 demoparty in Czech Republic.");
    // Flushing makes a failed write show up in ferror, which demo_main checks next; left buffered,
    // it could fail only at exit.
    std::fflush(stdout);
}

// The flight must precede the approach and the flash, which go on with its scene state, and
// demo_scenes relies on the end being last.
const demo_scene demo_scene_list[demo_scene_count] = {
    {"start-up", demo_start_up}, {"title cards", demo_title_cards}, {"flight", demo_flight},
    {"approach", demo_approach}, {"flash and wipes", demo_flash},   {"credits", demo_credits},
    {"scroller", demo_scroller}, {"picture", demo_picture},         {"end", demo_end},
};

void demo_scenes()
{
    for (std::size_t i = 0; i + 1 < demo_scene_count; ++i)
        demo_scene_list[i].run();
}

int demo_main()
{
    for (const demo_scene& s : demo_scene_list)
        s.run();
    // Standard output closed or full: the closing message is lost, which is no success.
    if (std::ferror(stdout)) {
        std::fputs("cannot write the closing message to standard output\n", stderr);
        return 1;
    }
    return 0;
}
