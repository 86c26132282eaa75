// sdl_timing_shim.cpp -- loaded before SDL (LD_PRELOAD) into tribute-sdl: notes when each mode set,
// flip, palette call and quit happened, and how much of the main thread's processor time went into
// SDL, into the file TRIBUTE_SDL_TIMING names, written at SDL_Quit. For the window timing test and the
// timeline benchmark; the timed calls are tests/sdl_timing_calls.h's.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "sdl_timing_calls.h"

namespace {

struct line {
    char kind;
    std::int64_t at_ns, took_ns;
};

std::vector<line> lines;
bool written = false;

std::int64_t clock_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::int64_t timing_system::now_ns() { return clock_ns(CLOCK_MONOTONIC); }

std::int64_t timing_system::thread_cpu_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }

// Kept in memory: the run's own pace is what is measured, and a file written per call would slow it.
void timing_system::note(char kind, std::int64_t at_ns, std::int64_t took_ns) { lines.push_back({kind, at_ns, took_ns}); }

void timing_system::finish_notes()
{
    const char* path = std::getenv("TRIBUTE_SDL_TIMING");
    if (written || path == nullptr)
        return;
    written = true;
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return;
    for (const line& n : lines)
        std::fprintf(f, "%c %lld %lld\n", n.kind, (long long)n.at_ns, (long long)n.took_ns);
    std::fclose(f);
}

void* timing_system::real_call(const char* name)
{
    void* p = dlsym(RTLD_NEXT, name);
    if (p == nullptr) {
        std::fprintf(stderr, "sdl_timing_shim: no %s\n", name);
        std::abort();
    }
    return p;
}
