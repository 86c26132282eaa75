// web_build.cpp -- what tribute-web's demo does differently, as tribute-sdl does: 8-bit palette units
// (the canvas takes 8-bit components), card 1 presented after its first fade step, no idle calls, and
// a seed from the page's millisecond count.
#include <emscripten.h>

#include "vid.h"

namespace {

// Milliseconds since the page began to load, as SDL's tick count counts them since the library's start.
std::uint32_t seed_from_clock() { return std::uint32_t(emscripten_get_now()); }

}  // namespace

const vid_build_traits vid_build = vid_sdl_form(seed_from_clock);
