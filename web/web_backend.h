// web_backend.h -- the canvas back-end's own operations beside the contract: the frame's conversion
// and paint, which every present and palette-only repaint goes through, and the present benchmark times.
#pragma once

#include <cstdint>

// The front frame (the last one presented) through the current palette into the canvas's RGBA
// pixels; web_paint then puts them on the canvas with one putImageData. Both need a mode set.
void web_convert();
void web_paint();

// The palette as the canvas takes it: entry n is 0xAABBGGRR, so that its bytes in memory are R, G, B, A.
extern std::uint32_t web_palette[256];
