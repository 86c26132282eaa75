// sdl_clock_windows.cpp -- the paced back-end's clock on Windows: the performance counter, and sleeps
// on a high-resolution waitable timer (or, where Windows has none, a plain one at a 1 ms timer period).
#include <windows.h>

#include "sdl_pacing.h"

namespace {

constexpr std::int64_t ns_per_s = 1000000000;
// CreateWaitableTimerExW's flag for a timer not bound to the system's timer period (Windows 10 1803
// and later); mingw-w64's headers do not name it.
constexpr DWORD timer_high_resolution = 0x00000002;

std::int64_t counter_frequency()
{
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

std::int64_t counter_now_ns()
{
    static const std::int64_t frequency = counter_frequency();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    // In two parts, so that the product stays far from overflow after weeks of uptime.
    return c.QuadPart / frequency * ns_per_s + c.QuadPart % frequency * ns_per_s / frequency;
}

HANDLE make_timer()
{
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, timer_high_resolution, TIMER_ALL_ACCESS);
    if (timer != nullptr)
        return timer;
    // A plain timer fires on the system's timer ticks, 15.6 ms apart unless a program asks for 1 ms.
    timeBeginPeriod(1);
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

void timer_sleep_until(std::int64_t t_ns)
{
    static const HANDLE timer = make_timer();
    const std::int64_t left = t_ns - counter_now_ns();
    if (left <= 0)
        return;
    if (timer == nullptr) {
        Sleep(DWORD(left / 1000000));
        return;
    }
    // A negative due time is relative, in 100 ns units.
    LARGE_INTEGER due{};
    due.QuadPart = -(left / 100);
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(timer, INFINITE);
}

}  // namespace

sdl_clock sdl_pacing_clock = {counter_now_ns, timer_sleep_until};
