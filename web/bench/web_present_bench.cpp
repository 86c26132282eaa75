// web_present_bench.cpp -- the cost of one present in the page: 480,000 palette indices converted to
// RGBA and painted with one putImageData, beside a plain loop over the same bytes and a memcpy.
// Prints one line per measurement, then ends; bench/web_bench.py runs it in headless Chromium.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx.h"
#include "vid.h"
#include "web_backend.h"

namespace {

constexpr int rounds = 300;

template <typename Work>
void measure(const char* name, Work work)
{
    work();  // once first, so that nothing is measured cold
    const double start = emscripten_get_now();
    for (int i = 0; i < rounds; ++i)
        work();
    const double each = (emscripten_get_now() - start) / rounds;
    std::printf("%-28s %8.3f ms\n", name, each);
}

}  // namespace

int main()
{
    gfx_request_mode();
    if (vid_detect() != 0 || vid_set_mode("") >= 2) {
        std::printf("no canvas\n");
        return 1;
    }
    const std::uint32_t size = vid_settings.frame_size;
    for (std::uint32_t i = 0; i < size; ++i)
        back_buffer[i] = std::uint8_t(i * 7 ^ i >> 5);
    for (int i = 0; i < 256; ++i)
        vid_set_color(std::uint8_t(i), std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3));
    vid_flip(0);  // the pattern becomes the front frame

    std::vector<std::uint32_t> widened(size);
    std::vector<std::uint8_t> copy(size);
    volatile std::uint32_t sink = 0;
    measure("convert (480,000 indices)", [] { web_convert(); });
    measure("paint (putImageData)", [] { web_paint(); });
    measure("convert + paint", [] {
        web_convert();
        web_paint();
    });
    measure("plain loop, bytes widened", [&] {
        const std::uint8_t* from = back_buffer;
        std::uint32_t* to = widened.data();
        const std::uint32_t count = size;   // a local bound: the stores cannot change it
        for (std::uint32_t i = 0; i < count; ++i)
            to[i] = 0xFF000000u | from[i];
        sink = sink + widened[size / 2];
    });
    measure("memcpy of 480,000 bytes", [&] {
        std::memcpy(copy.data(), back_buffer, size);
        sink = sink + copy[size / 2];
    });
    vid_shutdown();
    return 0;
}
