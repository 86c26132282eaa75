// sdl_clock_posix.cpp -- the paced back-end's clock on POSIX systems: CLOCK_MONOTONIC and clock_nanosleep.
#include <ctime>

#include "sdl_pacing.h"

namespace {

constexpr std::int64_t ns_per_s = 1000000000;

std::int64_t monotonic_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * ns_per_s + ts.tv_nsec;
}

void monotonic_sleep_until(std::int64_t t_ns)
{
    timespec ts{};
    ts.tv_sec = time_t(t_ns / ns_per_s);
    ts.tv_nsec = long(t_ns % ns_per_s);
    // A signal ends the sleep early (EINTR); the caller looks at the stop request and sleeps on.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace

sdl_clock sdl_pacing_clock = {monotonic_now_ns, monotonic_sleep_until};
