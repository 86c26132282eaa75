// pc_bios.h -- the real-mode interrupts the DPMI host reflects to the simulated BIOS.
#pragma once

#include "dos_platform.h"
#include "pc_state.h"

// int 10h: the VGA BIOS (AH = 00h, 0Fh, AX = 1130h) and the VBE functions (AH = 4Fh).
void pc_int10(dos_regs& r);
void pc_vbe(dos_regs& r);
// int 15h AH = 86h: wait CX:DX microseconds.
void pc_int15(dos_regs& r);
// int 2Fh AX = 160Ah: the Windows version, when one runs.
void pc_int2f(dos_regs& r);
// Puts a new mode on the display: timing restarts, the DAC gets the default palette, video memory is
// cleared unless asked not to.
void pc_set_display(const pc_display& d, bool clear);
// The text mode 3 display of power-on and of AH = 00h with AL = 3.
pc_display pc_text_display();
