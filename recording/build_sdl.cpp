// build_sdl.cpp -- the recording back-end in tribute-sdl's form: 8-bit units, card 1 after its first step.
#include "recording.h"

const vid_build_traits vid_build = vid_sdl_form(rec_seed);
