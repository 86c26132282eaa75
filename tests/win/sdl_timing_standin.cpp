// sdl_timing_standin.cpp -- a stand-in SDL.dll for tribute-sdl.exe under wine: notes when each mode set,
// flip, palette call and quit happened, and how much of the main thread's processor time went into
// SDL, line by line into the file TRIBUTE_SDL_TIMING names (the Linux timing shim's format; the timed
// calls are tests/sdl_timing_calls.h's), and hands every call to the real SDL.dll, renamed SDL_real.dll
// beside it. The calls it does not time are forwarded by its export list (sdl_timing_standin.def).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sdl_timing_calls.h"

namespace {

std::FILE* notes;
bool ended = false;

}  // namespace

std::int64_t timing_system::now_ns()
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

// Kernel and user time together, in nanoseconds.
std::int64_t timing_system::thread_cpu_ns()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ns = [](FILETIME t) { return ((std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100; };
    return ns(kernel) + ns(user);
}

// Written and flushed at once, so that a test can follow the run while it goes.
void timing_system::note(char kind, std::int64_t at_ns, std::int64_t took_ns)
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

void timing_system::finish_notes()
{
    if (notes != nullptr)
        std::fclose(notes);
    notes = nullptr;
    ended = true;
}

void* timing_system::real_call(const char* name)
{
    static const HMODULE sdl = LoadLibraryW(L"SDL_real.dll");
    FARPROC p = sdl ? GetProcAddress(sdl, name) : nullptr;
    if (p == nullptr) {
        std::fprintf(stderr, "sdl_timing_standin: no %s in SDL_real.dll\n", name);
        std::abort();
    }
    return reinterpret_cast<void*>(p);
}
