// pc_window.h -- the simulated monitor's window on the build machine's desktop (SDL 1.2): the machine's screen, not the demo's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Opens the window; false with SDL's message when there is no display, or when SDL, asked for no
// driver, picked one that shows nothing.
bool pc_window_open(std::string& error);
// Shows a frame of palette indices through 256 colours of 6-bit components, resizing the window to
// it; with no indices, a black screen of that size.
void pc_window_show(const std::uint8_t* indices, const std::array<std::array<std::uint8_t, 3>, 256>& palette,
                    int width, int height);
// Answers the window system; a closed window ends the program.
void pc_window_pump();
void pc_window_close();
