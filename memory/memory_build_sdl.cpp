// memory_build_sdl.cpp -- the memory back-end in tribute-sdl's form: 8-bit units, card 1 after its first step.
#include "memory_backend.h"

const vid_build_traits vid_build = vid_sdl_form(mem_seed);
