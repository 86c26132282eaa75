// build_dos.cpp -- the recording back-end in tribute-dos's form: 6-bit units, card 1 presented at once.
#include "recording.h"

const vid_build_traits vid_build = vid_dos_form(rec_seed);
