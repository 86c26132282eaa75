// build_dos.cpp -- the recording back-end in tribute-dos's form: 6-bit units, card 1 presented at once.
#include "vid.h"

namespace {

std::uint32_t fixed_seed() { return 1; }

}  // namespace

const vid_build_traits vid_build = {0, 1, 0, 1, fixed_seed};
