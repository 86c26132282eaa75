// demo_test_support.h -- what the demo's tests share: a display on the memory back-end and a count of rand draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "demo.h"
#include "gfx.h"
#include "memory_backend.h"

// True in the test built against tribute-sdl's form of the memory back-end.
inline bool sdl_form() { return vid_build.palette_column == 1; }
// The running form's value of a constant given in both units.
inline std::uint8_t in_units(int dos, int sdl) { return std::uint8_t(sdl_form() ? sdl : dos); }

// How many rand() calls were made since srand(seed): the next value is looked up in the seeded sequence.
inline int draws_since(unsigned seed)
{
    const int next = std::rand();
    std::srand(seed);
    for (int n = 0; n < 100000; ++n)
        if (std::rand() == next)
            return n;
    return -1;
}

// A fresh 800 x 600 display, cleared to 0, nothing presented yet; rand seeded with seed.
class DemoDisplay : public ::testing::Test {
protected:
    static constexpr unsigned seed = 12345;
    void SetUp() override
    {
        mem_reset();
        gfx_init();
        std::srand(seed);
    }
    void TearDown() override { vid_shutdown(); }

    static std::uint8_t pixel(int x, int y) { return back_buffer[y * vid_settings.width + x]; }
    // Number of pixels of colour c in the rectangle x0 .. x1 - 1, y0 .. y1 - 1 of the back buffer.
    static int count_colour(std::uint8_t c, int x0 = 0, int y0 = 0, int x1 = 800, int y1 = 600)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pixel(x, y) == c;
        return n;
    }
};
