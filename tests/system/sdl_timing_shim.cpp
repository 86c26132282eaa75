// sdl_timing_shim.cpp -- loaded before SDL (LD_PRELOAD) into tribute-sdl: notes when each mode set,
// flip, palette call and quit happened, and how much of the main thread's processor time went into
// SDL, into the file TRIBUTE_SDL_TIMING names. For the window timing test and the timeline benchmark.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct note {
    char kind;                // M mode set, F flip, C palette call, Q quit
    std::int64_t at_ns;       // monotonic, when the call returned (Q: when it was made)
    std::int64_t took_ns;     // how long the call took
};

std::vector<note> notes;
std::int64_t inside_sdl_ns = 0;
bool written = false;

std::int64_t clock_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void write_notes()
{
    const char* path = std::getenv("TRIBUTE_SDL_TIMING");
    if (written || path == nullptr)
        return;
    written = true;
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return;
    for (const note& n : notes)
        std::fprintf(f, "%c %lld %lld\n", n.kind, (long long)n.at_ns, (long long)n.took_ns);
    // The main thread's processor time, all of it and the part spent inside SDL's calls.
    std::fprintf(f, "T %lld %lld\n", (long long)clock_ns(CLOCK_THREAD_CPUTIME_ID), (long long)inside_sdl_ns);
    std::fclose(f);
}

template <typename F>
F real(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    void* p = dlsym(RTLD_NEXT, name);
    if (p == nullptr) {
        std::fprintf(stderr, "sdl_timing_shim: no %s\n", name);
        std::abort();
    }
    F f;
    __builtin_memcpy(&f, &p, sizeof f);
    return f;
}

// Runs SDL's own call, counting the main thread's processor time it takes.
template <typename F, typename... A>
auto timed(F f, A... args)
{
    const std::int64_t before = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    auto result = f(args...);
    inside_sdl_ns += clock_ns(CLOCK_THREAD_CPUTIME_ID) - before;
    return result;
}

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static auto f = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    SDL_Surface* s = timed(f, width, height, bpp, flags);
    notes.push_back({'M', clock_ns(CLOCK_MONOTONIC), 0});
    return s;
}

int SDL_Flip(SDL_Surface* surface)
{
    static auto f = real<int (*)(SDL_Surface*)>("SDL_Flip");
    const std::int64_t before = clock_ns(CLOCK_MONOTONIC);
    const int r = timed(f, surface);
    const std::int64_t after = clock_ns(CLOCK_MONOTONIC);
    notes.push_back({'F', after, after - before});
    return r;
}

int SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count)
{
    static auto f = real<int (*)(SDL_Surface*, SDL_Color*, int, int)>("SDL_SetColors");
    const std::int64_t before = clock_ns(CLOCK_MONOTONIC);
    const int r = timed(f, surface, colours, first, count);
    const std::int64_t after = clock_ns(CLOCK_MONOTONIC);
    notes.push_back({'C', after, after - before});
    return r;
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
    notes.push_back({'Q', clock_ns(CLOCK_MONOTONIC), 0});
    const std::int64_t before = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    f();
    inside_sdl_ns += clock_ns(CLOCK_THREAD_CPUTIME_ID) - before;
    write_notes();
}

}  // extern "C"
