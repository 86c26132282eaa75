// memory_build_dos.cpp -- the memory back-end in tribute-dos's form: 6-bit units, card 1 presented at once.
#include "memory_backend.h"

const vid_build_traits vid_build = vid_dos_form(mem_seed);
