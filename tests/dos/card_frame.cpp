// card_frame.cpp -- prints the second title card as it holds, from the demo run on the memory
// back-end in tribute-dos's form: a binary PPM with the 6-bit DAC values widened as DOSBox's
// screenshots widen them, for the comparison with a screenshot of tribute.exe.
#include <cstdio>

#include "demo.h"
#include "memory_backend.h"
#include "vid_colour.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: card_frame OUT.ppm\n");
        return 2;
    }
    mem_reset();
    // Presents 0 and 1 are card 1 and its clearing; present 2 shows card 2.
    mem.keep_frame = [](std::uint32_t index) { return index == 2; };
    demo_start_up();
    demo_title_cards();
    std::uint64_t hold = 0;
    for (const mem_wait& w : mem.waits)
        if (w.ms == 2100)
            hold = w.time_ms;
    mem_palette palette{};
    for (const mem_palette_write& p : mem.palette_writes)
        if (p.time_ms <= hold)
            palette[p.index] = {p.r, p.g, p.b};
    const mem_present& card = mem.presents.at(2);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "card_frame: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", int(vid_settings.width), int(vid_settings.height));
    for (std::uint8_t index : card.frame)
        for (std::uint8_t v : palette[index])
            std::fputc(vid_dac_to_8bit(v), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
