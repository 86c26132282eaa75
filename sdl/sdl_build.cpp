// sdl_build.cpp -- what tribute-sdl's demo does differently: 8-bit palette units, card 1 presented
// after its first fade step, no idle calls, and a seed from SDL's millisecond count.
#include <SDL.h>

#include "vid.h"

namespace {

std::uint32_t seed_from_ticks() { return SDL_GetTicks(); }

}  // namespace

const vid_build_traits vid_build = vid_sdl_form(seed_from_ticks);
