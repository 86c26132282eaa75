// reference_timeline.h -- where each scene of the demo starts on the reference timeline, in ticks after
// the mode set, in both builds' forms: the memory back-end's timeline test and the simulated PC's
// check of tribute-dos's display both hold to these numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "demo.h"

struct reference_scene {
    const char* name;
    void (*run)();
    std::int64_t start[2];   // [0] tribute-dos's form, [1] tribute-sdl's form
    std::size_t presents;
};

// Card 1 of tribute-sdl presents after its first fade step, one retrace before tribute-dos's card 1
// ends; from there on tribute-sdl runs one period (1000 ticks) ahead of tribute-dos. The end comes
// after the closing fade: 87.045 s and 87.031 s after the mode set.
inline const reference_scene reference_scenes[] = {
    {"start-up", demo_start_up, {0, 0}, 0},
    {"title cards", demo_title_cards, {0, 0}, 6},
    {"flight", demo_flight, {783955, 782955}, 299},
    {"approach", demo_approach, {2120805, 2119805}, 252},
    {"flash and wipes", demo_flash, {2876055, 2875055}, 247},
    {"credits", demo_credits, {3372155, 3371155}, 3},
    {"scroller", demo_scroller, {3718955, 3717955}, 1991},
    {"picture", demo_picture, {5709955, 5708955}, 120},
    {"end", demo_end, {6093155, 6092155}, 0},
};
static_assert(sizeof reference_scenes / sizeof reference_scenes[0] == demo_scene_count);
