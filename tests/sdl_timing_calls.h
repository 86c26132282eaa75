// sdl_timing_calls.h -- the SDL calls the timing shims time, once for both: the Linux shim preloaded into
// tribute-sdl (tests/system/sdl_timing_shim.cpp) and the stand-in SDL.dll under wine
// (tests/win/sdl_timing_standin.cpp). Each defines the five functions of timing_system for its system and
// includes this file once; the notes' lines are "KIND AT_NS TOOK_NS": M mode set, F flip, C palette
// call, Q quit (when it was made), then T with the main thread's processor time, all of it and the part
// spent inside SDL's calls.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace timing_system {
std::int64_t now_ns();              // a monotonic clock
std::int64_t thread_cpu_ns();       // the calling thread's processor time
void note(char kind, std::int64_t at_ns, std::int64_t took_ns);
void finish_notes();                // at SDL_Quit, after the last note
void* real_call(const char* name);  // SDL's own function of that name; never null
}  // namespace timing_system

namespace {

std::int64_t inside_sdl_ns = 0;

template <typename F>
F real(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    void* p = timing_system::real_call(name);
    F f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// Runs SDL's own call, counting the main thread's processor time it takes.
template <typename F, typename... A>
auto timed(F f, A... args)
{
    const std::int64_t before = timing_system::thread_cpu_ns();
    auto result = f(args...);
    inside_sdl_ns += timing_system::thread_cpu_ns() - before;
    return result;
}

// A call that notes when it returned and how long it took.
template <typename F, typename... A>
auto timed_and_noted(char kind, F f, A... args)
{
    const std::int64_t before = timing_system::now_ns();
    auto result = timed(f, args...);
    const std::int64_t after = timing_system::now_ns();
    timing_system::note(kind, after, after - before);
    return result;
}

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static auto f = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    SDL_Surface* s = timed(f, width, height, bpp, flags);
    timing_system::note('M', timing_system::now_ns(), 0);
    return s;
}

int SDL_Flip(SDL_Surface* surface)
{
    static auto f = real<int (*)(SDL_Surface*)>("SDL_Flip");
    return timed_and_noted('F', f, surface);
}

int SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count)
{
    static auto f = real<int (*)(SDL_Surface*, SDL_Color*, int, int)>("SDL_SetColors");
    return timed_and_noted('C', f, surface, colours, first, count);
}

int SDL_PollEvent(SDL_Event* event)
{
    static auto f = real<int (*)(SDL_Event*)>("SDL_PollEvent");
    return timed(f, event);
}

int SDL_Init(Uint32 flags)
{
    static auto f = real<int (*)(Uint32)>("SDL_Init");
    return timed(f, flags);
}

void SDL_Quit()
{
    static auto f = real<void (*)()>("SDL_Quit");
    timing_system::note('Q', timing_system::now_ns(), 0);
    const std::int64_t before = timing_system::thread_cpu_ns();
    f();
    inside_sdl_ns += timing_system::thread_cpu_ns() - before;
    timing_system::note('T', timing_system::thread_cpu_ns(), inside_sdl_ns);
    timing_system::finish_notes();
}

}  // extern "C"
