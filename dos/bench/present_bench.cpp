// present_bench.cpp -- one program of the present's benchmark: sets 800 x 600 x 8, banked or through
// the linear frame buffer (present_lfb), and presents present_count frames, at once or each at the next
// retrace (present_wait: the display's refresh, where the present is shorter than its period); with
// present_copy, it copies the frame as often to a second buffer in memory instead, the plain copy
// the present is measured against.
// present_bench.sh times the runs from outside, since DOSBox's own clock does not see the time its
// dynamic core spends in string instructions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx.h"
#include "vid.h"

int main()
{
    if (vid_detect() != 0)
        return 1;
    gfx_request_mode();
    vid_settings.use_lfb = present_lfb;
    const int r = vid_set_mode("");
    if (r >= 2) {
        vid_shutdown();
        return r;
    }
    for (std::uint32_t i = 0; i < vid_settings.frame_size; ++i)
        back_buffer[i] = std::uint8_t(i / 800 + i % 800);
    void* copy = present_copy ? std::malloc(vid_settings.frame_size) : nullptr;
    if (present_copy && copy == nullptr) {
        vid_shutdown();
        return 3;
    }
    for (int i = 0; i < present_count; ++i) {
        if (copy != nullptr) {
            std::memcpy(copy, back_buffer, vid_settings.frame_size);
            // Keeps the copies from being merged into one.
            asm volatile("" : : "r"(copy) : "memory");
        } else {
            vid_flip(present_wait);
        }
    }
    std::free(copy);
    vid_shutdown();
    std::printf("%d presents\n", present_count);
    return 0;
}
