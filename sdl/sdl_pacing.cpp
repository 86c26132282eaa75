// sdl_pacing.cpp -- the paced back-end: deadlines on the reference timeline, sleeps to them on the
// platform's clock (sdl_clock_posix.cpp, sdl_clock_windows.cpp), and the palette handed to SDL once per
// wait or present.
#include "sdl_pacing.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "sdl_backend.h"
#include "sdl_stop.h"

sdl_pacing_mode sdl_pacing = sdl_pacing_mode::none;
sdl_pace sdl_paced;

namespace {

// A long wait wakes this often to read the window's events, so that a close is noticed promptly and
// an uncovered window is painted again within one refresh of a 60 Hz display (16.7 ms), the repaint
// itself included.
constexpr std::int64_t longest_sleep_ns = 8000000;
// Behind the timeline by more than this, the run was stalled (stopped by SIGTSTP, a suspended machine,
// a long hang): the pace goes on from where it is instead of racing through what it missed.
constexpr std::int64_t longest_catch_up_ns = 250000000;
constexpr std::int64_t ns_per_s = 1000000000;

// Sleeps to the tick in slices, ending the run at once when a stop is asked. A stall before the sleep
// or within one moves the timeline's start on by its length, so what was left of the wait still comes.
// In a wait the window is painted again when the window system asks; before a present the surface
// already holds the next frame, so the present itself answers, within the retrace it sleeps to.
void sleep_to(std::int64_t ticks, bool repaint)
{
    sdl_pace& p = sdl_paced;
    for (;;) {
        sdl_stop_if_asked();
        if (repaint)
            sdl_repaint_if_exposed();
        const std::int64_t now = sdl_pacing_clock.now_ns();
        const std::int64_t deadline = sdl_pace_deadline(p, ticks);
        if (now - deadline > longest_catch_up_ns) {
            p.origin_ns += now - deadline;
            return;
        }
        if (now >= deadline)
            return;
        const std::int64_t until = std::min(deadline, now + longest_sleep_ns);
        sdl_pacing_clock.sleep_until(until);
        if (const std::int64_t overslept = sdl_pacing_clock.now_ns() - until; overslept > longest_catch_up_ns)
            p.origin_ns += overslept;
    }
}

// One SDL_SetColors for every entry written since the last hand-over: SDL repaints the window once.
void hand_over_palette(SDL_Surface* surface)
{
    sdl_pace& p = sdl_paced;
    if (surface == nullptr || p.dirty_last < p.dirty_first)
        return;
    SDL_Color colours[256];
    for (int i = p.dirty_first; i <= p.dirty_last; ++i) {
        colours[i].r = p.palette[i][0];
        colours[i].g = p.palette[i][1];
        colours[i].b = p.palette[i][2];
        colours[i].unused = 0;
    }
    SDL_SetColors(surface, colours + p.dirty_first, p.dirty_first, p.dirty_last - p.dirty_first + 1);
    p.dirty_first = 256;
    p.dirty_last = -1;
}

}  // namespace

bool sdl_pacing_from_text(const char* value, sdl_pacing_mode& mode, std::string& error)
{
    if (value == nullptr || std::strcmp(value, "retrace") == 0) {
        mode = sdl_pacing_mode::retrace;
        return true;
    }
    if (std::strcmp(value, "none") == 0) {
        mode = sdl_pacing_mode::none;
        return true;
    }
    error = std::string("TRIBUTE_PACING=") + value +
            " is not understood: use retrace (the default, the pace of a 70 Hz display) or none (as fast as SDL presents)";
    return false;
}

std::int64_t sdl_pace_deadline(const sdl_pace& p, std::int64_t ticks)
{
    // From the tick count each time, never by adding up rounded steps, so nothing drifts.
    return p.origin_ns + ticks * ns_per_s / vid_ticks_per_second;
}

void sdl_pace_start(SDL_Surface* surface)
{
    sdl_pace& p = sdl_paced;
    p.timeline = {};
    p.origin_ns = sdl_pacing_clock.now_ns();
    p.dirty_first = 256;
    p.dirty_last = -1;
    std::memset(p.palette, 0, sizeof p.palette);
    const SDL_Palette* palette = surface && surface->format ? surface->format->palette : nullptr;
    for (int i = 0; palette && i < palette->ncolors && i < 256; ++i) {
        p.palette[i][0] = palette->colors[i].r;
        p.palette[i][1] = palette->colors[i].g;
        p.palette[i][2] = palette->colors[i].b;
    }
}

void sdl_pace_present(SDL_Surface* surface, int wait)
{
    sleep_to(vid_timeline_present(sdl_paced.timeline, wait), false);
    // The back buffer is the surface's own memory: a repaint before the deadline would show the
    // new frame early, so the palette follows the sleep.
    hand_over_palette(surface);
}

int sdl_pace_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    sdl_pace& p = sdl_paced;
    p.palette[index][0] = r;
    p.palette[index][1] = g;
    p.palette[index][2] = b;
    p.dirty_first = std::min<int>(p.dirty_first, index);
    p.dirty_last = std::max<int>(p.dirty_last, index);
    return 1;
}

void sdl_pace_delay(SDL_Surface* surface, std::uint32_t ms)
{
    // Entries written before a wait are on screen for all of it.
    hand_over_palette(surface);
    sleep_to(vid_timeline_wait(sdl_paced.timeline, ms), true);
}
