// null_backend.cpp -- a back-end that only provides the back buffer: presents, palette writes and waits cost
// nothing, so that a whole run measures the demo's own drawing.
#include <vector>

#include "gfx.h"
#include "vga_font_record.h"
#include "vid.h"

namespace {

std::vector<std::uint8_t> memory;

std::uint32_t fixed_seed() { return 1; }

}  // namespace

const vid_build_traits vid_build = vid_sdl_form(fixed_seed);

int vid_detect() { return 0; }

int vid_set_mode(const char*)
{
    vid_settings.width = gfx_mode_width;
    vid_settings.height = gfx_mode_height;
    vid_settings.bpp = gfx_mode_bpp;
    vid_settings.bytes_per_pixel = 1;
    vid_derive_mode_fields();
    memory.assign(vid_settings.frame_size, 0);
    back_buffer = memory.data();
    return vid_mode_no_file;
}

int vid_flip(int) { return 0; }
int vid_set_color(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { return 0; }
void vid_shutdown() { back_buffer = nullptr; }
void vid_delay(std::uint32_t) {}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height) { return vga_font_record(width, height); }
