// sdl_timing_standin.cpp -- a stand-in SDL.dll for tribute-sdl.exe under wine: notes when each mode set,
// flip, palette call and quit happened, and how much of the main thread's processor time went into
// SDL, line by line into the file TRIBUTE_SDL_TIMING names (the Linux timing shim's format), and hands
// every call to the real SDL.dll, renamed SDL_real.dll beside it. The calls it does not time are
// forwarded by its export list (sdl_timing_standin.def).
#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* notes;
std::int64_t inside_sdl_ns = 0;
bool ended = false;

std::int64_t counter_ns()
{
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart / frequency * 1000000000 + c.QuadPart % frequency * 1000000000 / frequency;
}

// The calling thread's processor time, kernel and user, in nanoseconds.
std::int64_t thread_cpu_ns()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ns = [](FILETIME t) { return ((std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100; };
    return ns(kernel) + ns(user);
}

// Written and flushed at once, so that a test can follow the run while it goes.
void note(char kind, std::int64_t at_ns, std::int64_t took_ns)
{
    if (notes == nullptr && !ended) {
        const char* path = std::getenv("TRIBUTE_SDL_TIMING");
        notes = path ? std::fopen(path, "w") : nullptr;
        ended = notes == nullptr;
    }
    if (notes == nullptr)
        return;
    std::fprintf(notes, "%c %lld %lld\n", kind, (long long)at_ns, (long long)took_ns);
    std::fflush(notes);
}

template <typename F>
F real(const char* name)
{
    static const HMODULE sdl = LoadLibraryW(L"SDL_real.dll");
    FARPROC p = sdl ? GetProcAddress(sdl, name) : nullptr;
    if (p == nullptr) {
        std::fprintf(stderr, "sdl_timing_standin: no %s in SDL_real.dll\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// Runs SDL's own call, counting the main thread's processor time it takes.
template <typename F, typename... A>
auto timed(F f, A... args)
{
    const std::int64_t before = thread_cpu_ns();
    auto result = f(args...);
    inside_sdl_ns += thread_cpu_ns() - before;
    return result;
}

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static auto f = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    SDL_Surface* s = timed(f, width, height, bpp, flags);
    note('M', counter_ns(), 0);
    return s;
}

int SDL_Flip(SDL_Surface* surface)
{
    static auto f = real<int (*)(SDL_Surface*)>("SDL_Flip");
    const std::int64_t before = counter_ns();
    const int r = timed(f, surface);
    const std::int64_t after = counter_ns();
    note('F', after, after - before);
    return r;
}

int SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count)
{
    static auto f = real<int (*)(SDL_Surface*, SDL_Color*, int, int)>("SDL_SetColors");
    const std::int64_t before = counter_ns();
    const int r = timed(f, surface, colours, first, count);
    const std::int64_t after = counter_ns();
    note('C', after, after - before);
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
    note('Q', counter_ns(), 0);
    const std::int64_t before = thread_cpu_ns();
    f();
    inside_sdl_ns += thread_cpu_ns() - before;
    note('T', thread_cpu_ns(), inside_sdl_ns);
    if (notes != nullptr)
        std::fclose(notes);
    notes = nullptr;
    ended = true;
}

}  // extern "C"
