// build_sdl.cpp -- the recording back-end in tribute-sdl's form: 8-bit units, card 1 after its first step.
#include "vid.h"

namespace {

std::uint32_t fixed_seed() { return 1; }

}  // namespace

const vid_build_traits vid_build = {1, 0, 1, 0, fixed_seed};
