// sdl_backend.cpp -- the video-library contract over SDL 1.2: probe, mode set, flip, palette, shutdown;
// paced on the reference timeline when sdl_pacing asks (sdl_pacing.h), stopped as sdl_stop.h says.
#include "sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_pacing.h"
#include "sdl_stop.h"
#include "vbe_interface.h"
#include "vga_font_record.h"
#include "vid.h"
#include "vid_info_texts.h"

// Starts SDL's video, opens the window surface and points back_buffer at the surface's own pixels
// or at a heap block copied into it on each present. vid_set_mode runs vid_detect itself, and has
// to succeed before vid_flip or vid_set_color has a surface to work on. sdl_screen carries the
// surface, the block and the expose flag between the calls until vid_shutdown drops them.
// Presents, palette writes and waits go through the sdl_pace_ functions when sdl_pacing is
// retrace, and straight to SDL otherwise.
sdl_state sdl_screen;
std::uint32_t vbe_bank_size;
std::uint16_t vbe_bank_count;
std::uint32_t vbe_bank_remainder;
std::uint16_t vbe_current_bank;
std::uint8_t vbe_saved_bios_mode;
std::uint16_t vbe_lfb_selector;
std::uint32_t vbe_lfb_address;

namespace {

int init_video()
{
    sdl_scale_window_for_display();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        return -1;
    }
    return 0;
}

}  // namespace

bool sdl_surface_is_direct(const SDL_Surface* s)
{
    // The drawing code steps from row to row by the mode's width, so padding would skew the
    // picture: 800 one-byte pixels with a pitch of 800 pass, with a pitch of 832 they do not.
    return !SDL_MUSTLOCK(s) && s->pitch == s->w * s->format->BytesPerPixel;
}

void sdl_copy_rows(const std::uint8_t* from, SDL_Surface* to)
{
    // A failed lock leaves the surface with its earlier picture; vid_flip still presents it.
    if (SDL_LockSurface(to) != 0)
        return;
    // Source rows are packed, target rows lie a pitch apart: with 800-byte rows and a pitch of
    // 832, row 2 is read at 1600 and written at 1664.
    const std::size_t row = std::size_t(to->w) * to->format->BytesPerPixel;
    auto* target = static_cast<std::uint8_t*>(to->pixels);
    for (int y = 0; y < to->h; ++y)
        std::memcpy(target + std::size_t(y) * std::size_t(to->pitch), from + std::size_t(y) * row, row);
    SDL_UnlockSurface(to);
}

void sdl_repaint_if_exposed()
{
    if (!sdl_screen.exposed || sdl_screen.surface == nullptr)
        return;
    sdl_screen.exposed = false;
    // Four zeros mean the whole surface to SDL 1.2.
    SDL_UpdateRect(sdl_screen.surface, 0, 0, 0, 0);
}

int vid_detect()
{
    if (init_video() != 0)
        return 1;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    char driver[40] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    // An earlier probe's texts are released before the record is cleared, so none is lost.
    vid_free_texts();
    // This also nulls the text pointers, so the free inside vid_set_texts has nothing to release
    // twice.
    std::memset(&vid_info, 0, sizeof vid_info);
    vid_info.version = 20;
    char vendor[vid_vendor_name_size];
    std::snprintf(vendor, sizeof vendor, "Simple DirectMedia Layer %u.%u.%u", 1u, 2u, 8u);
    vid_set_texts("wrapper", vendor, "www.libsdl.org/", driver);
    // Four bytes take the terminator along.
    std::memcpy(vid_info.signature, "SDL", 4);
    vid_info.memory_kb = info ? info->video_mem : 0;
    char why[320];
    // SDL can start on a driver that shows nothing; the texts and SDL are then given up again, so
    // a failed probe holds neither.
    if (sdl_display_missing(driver, why, sizeof why)) {
        std::printf("Unable to init SDL: %s; SDL_VIDEODRIVER=dummy runs without a display\n", why);
        vid_free_texts();
        SDL_Quit();
        return 1;
    }
    return 0;
}

int vid_set_mode(const char* settings_path)
{
    vbe_begin_mode_set();
    if (vid_detect() != 0)
        return vid_mode_no_display;
    vid_settings.use_crtc = 1;
    crtc_block unused;
    // vid_info.version is 20, below 3.0, so the reader leaves use_crtc at 0; the timings it builds into
    // the block whenever the file was read go unused here.
    const int result = vid_read_settings(settings_path, unused);
    // Cleared after the read, so it ends at 0 whatever the reader stored.
    vid_settings.use_mtrr_wc = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && init_video() != 0)
        return vid_mode_no_memory;
    Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (vid_settings.bpp <= 8)
        flags |= SDL_HWPALETTE;
    if (vid_settings.use_lfb == 1)
        flags |= SDL_FULLSCREEN;
    if (vid_settings.use_vsync == 0)
        flags |= SDL_ASYNCBLIT;
    sdl_screen.requested_flags = flags;
    sdl_screen.surface = SDL_SetVideoMode(vid_settings.width, vid_settings.height, vid_settings.bpp, flags);
    if (sdl_screen.surface == nullptr)
        return vid_mode_no_match;
    SDL_WM_SetCaption("tribute", "tribute");
    const SDL_Surface* s = sdl_screen.surface;
    // SDL may grant something other than the request, so the record is overwritten from the
    // surface before the derived fields and the block's size are worked out from it.
    vid_settings.width = std::uint16_t(s->w);
    vid_settings.height = std::uint16_t(s->h);
    vid_settings.mode = 0;
    vid_settings.bpp = s->format->BitsPerPixel;
    vid_settings.use_lfb = (s->flags & SDL_FULLSCREEN) ? 1 : 0;
    vid_settings.bytes_per_pixel = s->format->BytesPerPixel;
    vid_derive_mode_fields();
    // A block from an earlier mode has the wrong size now, and a null pointer is what tells
    // vid_flip that drawing went straight to the surface.
    std::free(sdl_screen.shadow_buffer);
    sdl_screen.shadow_buffer = nullptr;
    if (sdl_surface_is_direct(s)) {
        back_buffer = static_cast<std::uint8_t*>(s->pixels);
    } else {
        // Zero-filled, so the first picture starts as palette index 0; 800 x 600 at one byte per
        // pixel takes 480000 bytes.
        sdl_screen.shadow_buffer = static_cast<std::uint8_t*>(std::calloc(vid_settings.frame_size, 1));
        if (sdl_screen.shadow_buffer == nullptr)
            return vid_mode_no_memory;
        back_buffer = sdl_screen.shadow_buffer;
    }
    if (sdl_pacing == sdl_pacing_mode::retrace)
        sdl_pace_start(sdl_screen.surface);
    // A missing settings file gives 1, vid_mode_no_file, which still counts as success.
    return result;
}

int vid_flip(int wait)
{
    // Paced, the wait comes before the copy and the flip, so the picture goes out once it is over;
    // unpaced, the wait argument has no effect.
    if (sdl_pacing == sdl_pacing_mode::retrace)
        sdl_pace_present(sdl_screen.surface, wait);
    if (sdl_screen.shadow_buffer != nullptr)
        sdl_copy_rows(sdl_screen.shadow_buffer, sdl_screen.surface);
    const int result = SDL_Flip(sdl_screen.surface);
    // The whole window was just painted: an expose noted during the present's sleep is answered.
    sdl_screen.exposed = false;
    // Asked after the flip, so the finished picture is handed over before a stop takes hold.
    sdl_stop_if_asked();
    return result;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (sdl_pacing == sdl_pacing_mode::retrace)
        return sdl_pace_set_color(index, r, g, b);
    SDL_Color colour;
    colour.r = r;
    colour.g = g;
    colour.b = b;
    colour.unused = 0;
    return SDL_SetColors(sdl_screen.surface, &colour, index, 1);
}

void vid_shutdown()
{
    SDL_Quit();
    // SDL_Quit has freed the surface, and back_buffer may have pointed into it, so both pointers
    // are cleared.
    sdl_screen.surface = nullptr;
    sdl_screen.exposed = false;
    std::free(sdl_screen.shadow_buffer);
    sdl_screen.shadow_buffer = nullptr;
    back_buffer = nullptr;
    vid_free_texts();
}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height)
{
    return vga_font_record(width, height);
}

void vid_delay(std::uint32_t ms)
{
    if (sdl_pacing == sdl_pacing_mode::retrace) {
        sdl_pace_delay(sdl_screen.surface, ms);
    } else {
        // Unpaced, SDL_Delay is not cut into slices: an expose is answered when it ends, as a stop is.
        ++sdl_stop_in_wait;
        SDL_Delay(ms);
        // Lowered first, so the stop check runs outside the counted wait.
        --sdl_stop_in_wait;
        sdl_stop_if_asked();
        sdl_repaint_if_exposed();
    }
}
