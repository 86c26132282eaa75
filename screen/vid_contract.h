// vid_contract.h -- the back-end contract: the records a back-end fills, its result codes, the six calls
// and the wait every back-end defines, and the per-build table.
#pragma once

#include <cstddef>
#include <cstdint>

// The request before a mode set, then the mode actually set. One library-wide instance.
struct vid_settings {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t bpp;
    std::uint8_t use_lfb;       // VESA: linear frame buffer; SDL: full screen
    std::uint8_t use_vsync;     // SDL: 0 asks for an asynchronous blit
    std::uint8_t use_mtrr_wc;   // read from the settings file, never acted on
    std::uint16_t mode;         // VBE mode number with flag bits, 0x13, 0xFFFF when none matched, 0 under SDL
    std::uint8_t use_crtc;      // 1 when the settings file's timings are applied
    std::uint32_t frame_size;   // width x height x bytes_per_pixel
    std::uint16_t bytes_per_pixel;
    std::uint16_t bytes_per_line;
    float aspect;               // width / height x 0.75
};

// One row of the controller's mode table.
struct vid_mode_entry {
    std::uint16_t mode;
    std::int16_t width, height, bpp;
};
static_assert(sizeof(vid_mode_entry) == 8);

// What the probe learned about the display controller. The texts and the table are library heap blocks.
struct vid_info {
    std::uint8_t version;       // major x 10 + minor
    char* oem_string;
    char* vendor_name;
    char* product_name;
    char* product_revision;
    char signature[5];
    std::uint32_t memory_kb;
    std::uint16_t mode_count;
    vid_mode_entry* modes;
};

// A bitmap font: glyph n is glyph_height bytes from n x glyph_height, most significant bit leftmost.
struct vid_font {
    std::uint8_t glyph_width;
    std::uint8_t glyph_height;
    std::uint8_t first_code;
    std::uint8_t last_code;
    std::uint8_t glyphs[32768];
};

// The 19 defined bytes of a VBE 3.0 CRTCInfoBlock, packed little-endian, as the settings file yields them.
struct crtc_block {
    std::uint8_t bytes[19];
};
constexpr std::size_t crtc_horizontal_total = 0;
constexpr std::size_t crtc_horizontal_sync_start = 2;
constexpr std::size_t crtc_horizontal_sync_end = 4;
constexpr std::size_t crtc_vertical_total = 6;
constexpr std::size_t crtc_vertical_sync_start = 8;
constexpr std::size_t crtc_vertical_sync_end = 10;
constexpr std::size_t crtc_flags = 12;
constexpr std::size_t crtc_pixel_clock = 13;
constexpr std::size_t crtc_refresh_rate = 17;

extern struct vid_settings vid_settings;   // the record and its one instance share the name
extern struct vid_info vid_info;
extern std::uint8_t* back_buffer;   // vid_settings.frame_size bytes, rows of vid_settings.width bytes
extern vid_font current_font;

// Results of vid_detect.
constexpr int vid_detect_found = 0;
constexpr int vid_detect_call_failed = 1;
constexpr int vid_detect_bad_signature = 2;
constexpr int vid_detect_no_memory = 3;
// Results of vid_set_mode.
constexpr int vid_mode_file_read = 0;
constexpr int vid_mode_no_file = 1;
constexpr int vid_mode_lfb_unmapped = 2;
constexpr int vid_mode_no_match = 3;
constexpr int vid_mode_no_memory = 4;
constexpr int vid_mode_no_display = 5;

// The back-end contract: exactly one back-end defines these six calls, the platform's wait and the
// table below in each program (sdl/, vesa/, web/, memory/, and the benchmarks' null back-end).
// No caller reads vid_flip's or vid_set_color's result (gfx_update returns 0 whatever it is); what each
// back-end answers is written beside the call.

// 0 (vid_detect_found) when a display was found and vid_info is filled; any other value when none was.
int vid_detect();
// Probes again, reads the settings file, sets the mode asked for in vid_settings and provides
// back_buffer: vid_mode_file_read or vid_mode_no_file on success, vid_mode_lfb_unmapped and above on
// failure (gfx_init ends the process with 254 then).
int vid_set_mode(const char* settings_path);
// Puts the whole back buffer on the display; a non-zero wait asks for the start of a vertical retrace
// first. 0 when presented; the SDL back-end passes SDL_Flip's answer on (-1 when it failed), the canvas
// back-end answers -1 with no mode set; the VESA and memory back-ends always answer 0.
int vid_flip(int wait);
// Sets palette entry index; the component unit is the back-end's (6-bit DAC units or 8-bit).
// The VESA, canvas and memory back-ends answer 0; the SDL back-end answers as SDL_SetColors does,
// 1 when the entry was set (paced, 1 always: the entry waits for the next repaint).
int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Gives the display back and releases the library's memory.
void vid_shutdown();
// A font of the given size with codes 0 to 255 (heights 8, 14 and 16).
vid_font vid_select_font(std::uint8_t width, std::uint8_t height);
// The platform's millisecond wait, which the demo calls as gfx_delay.
void vid_delay(std::uint32_t ms);

// What differs between the two builds of the demo; each back-end defines one, in the form of its build.
struct vid_build_traits {
    std::uint8_t palette_column;       // 0: 6-bit DAC units, 1: 8-bit units
    std::uint8_t card1_at_once;        // 1: the first title card presents as soon as it is drawn, 0: after the first fade step
    std::uint8_t calls_idle;           // the scenes call gfx_idle where the camera yielded
    std::uint32_t (*random_seed)();    // the value the demo seeds rand with
};
// tribute-dos's form of the table, with the back-end's seed.
constexpr vid_build_traits vid_dos_form(std::uint32_t (*seed)())
{
    return {.palette_column = 0, .card1_at_once = 1, .calls_idle = 1, .random_seed = seed};
}
// tribute-sdl's form of the table, with the back-end's seed.
constexpr vid_build_traits vid_sdl_form(std::uint32_t (*seed)())
{
    return {.palette_column = 1, .card1_at_once = 0, .calls_idle = 0, .random_seed = seed};
}
extern const vid_build_traits vid_build;
