// present_bench.cpp -- one program of the present's benchmark: sets 800 x 600 x 8, banked or through
// the linear frame buffer (present_lfb), and presents present_count frames without the retrace wait.
// present_bench.sh times the runs from outside, since DOSBox's own clock does not see the time its
// dynamic core spends in string instructions.
#include <cstdio>

#include "vid.h"

int main()
{
    if (vid_detect() != 0)
        return 1;
    vid_settings.width = 800;
    vid_settings.height = 600;
    vid_settings.bpp = 8;
    vid_settings.use_lfb = present_lfb;
    vid_settings.use_vsync = 1;
    vid_settings.use_mtrr_wc = 0;
    const int r = vid_set_mode("");
    if (r >= 2) {
        vid_shutdown();
        return r;
    }
    for (std::uint32_t i = 0; i < vid_settings.frame_size; ++i)
        back_buffer[i] = std::uint8_t(i / 800 + i % 800);
    for (int i = 0; i < present_count; ++i)
        vid_flip(0);
    vid_shutdown();
    std::printf("%d presents\n", present_count);
    return 0;
}
