// sdl_pacing.h -- tribute-sdl at the pace of the reference timeline: presents and waits sleep to their
// deadlines on it, and palette writes are gathered so that the window is repainted once per wait or present.
#pragma once

#include <cstdint>
#include <string>

#include "vid_timeline.h"

struct SDL_Surface;

// How the back-end paces the demo. none: exactly the calls of the unpaced back-end (presents as fast
// as SDL_Flip returns, every palette write its own SDL_SetColors, waits through SDL_Delay).
// retrace: the reference timeline.
enum class sdl_pacing_mode : std::uint8_t { none, retrace };

// The mode the back-end runs in; tribute-sdl sets it from TRIBUTE_PACING before SDL starts. Programs
// that set nothing (tests, benchmarks) run unpaced.
extern sdl_pacing_mode sdl_pacing;

// TRIBUTE_PACING's value (null when it is not set): none or retrace, retrace when unset. False with
// a message in error for any other value.
bool sdl_pacing_from_text(const char* value, sdl_pacing_mode& mode, std::string& error);

// The clock the paced back-end sleeps on: monotonic nanoseconds, and a sleep to an absolute time that
// may return early (a signal came). Tests put a fake clock here.
struct sdl_clock {
    std::int64_t (*now_ns)();
    void (*sleep_until)(std::int64_t t_ns);
};
extern sdl_clock sdl_pacing_clock;

// The paced run: its place on the reference timeline, the wall time of the timeline's start, and
// the palette as the demo last wrote it with the range not yet handed to SDL.
struct sdl_pace {
    vid_timeline timeline;
    std::int64_t origin_ns = 0;        // moved on by each stall
    std::uint8_t palette[256][3] = {};
    int dirty_first = 256, dirty_last = -1;
};
extern sdl_pace sdl_paced;

// A tick of the timeline on the clock.
std::int64_t sdl_pace_deadline(const sdl_pace& p, std::int64_t ticks);

// The timeline starts now, with the surface's palette as SDL holds it; vid_set_mode calls it.
void sdl_pace_start(SDL_Surface* surface);
// The paced steps of vid_flip, vid_set_color and vid_delay. Before a flip: sleep to the present's
// retrace on the timeline, then hand the gathered palette to SDL. A write only notes the entry and
// returns 1, SDL_SetColors' success. A wait hands the palette to SDL at once and sleeps to its end.
// Nothing sleeps once its deadline has passed, so a late frame is caught up by the ones after it
// instead of moving them; behind by more than a quarter of a second (a stall), the timeline's start
// moves on by the stall instead, and the pace goes on from there. Every sleep ends the run when a stop
// is asked (sdl_stop.h).
void sdl_pace_present(SDL_Surface* surface, int wait);
int sdl_pace_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
void sdl_pace_delay(SDL_Surface* surface, std::uint32_t ms);
