// pc_window.h -- the simulated monitor's window on the host (SDL 1.2): the machine's screen, not the demo's.
#pragma once

#include <cstdint>
#include <string>

// Opens the window; false with SDL's message when there is no display.
bool pc_window_open(std::string& error);
// Shows a frame of 8-bit red, green, blue triplets, resizing the window to it.
void pc_window_show(const std::uint8_t* rgb, int width, int height);
// Answers the window system; a closed window ends the program.
void pc_window_pump();
void pc_window_close();
