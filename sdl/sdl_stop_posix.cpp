// sdl_stop_posix.cpp -- tribute-sdl's stops on POSIX systems: SIGINT and SIGTERM, each noted for
// sdl_stop.cpp, and a watchdog that ends the process itself when the display does not let it stop.
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "sdl_stop.h"

namespace {

// How long a stop may wait for the display. A display that answers gives the window back in a few
// milliseconds; one that does not (an X server that accepts and never replies, or is stopped) holds
// the run in a call into SDL that no signal ends: XOpenDisplay before the window comes, a flip, SDL_Quit.
constexpr long grace_ms = 400;
constexpr long look_ms = 10;

sem_t asked;   // posted by the handler, so that the watchdog wakes
bool watching = false;

void note_signal(int number)
{
    sdl_stop_signal.store(number);
    if (watching) {
        const int saved = errno;
        sem_post(&asked);
        errno = saved;
    }
}

long monotonic_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for a stop; when the run has not ended grace_ms after it, and is not in a plain wait that ends
// by itself, the display is not answering: the process ends here with the stop's line and status.
// Nothing is left to give back: the X server takes a gone client's window back itself. Once the main
// thread has given the display back and told the stop, its exit is left alone, however long it takes
// (the leak check at exit of a sanitizer build). Writes and _exit only, as a handler would, since the
// main thread may hold any lock of the C library or SDL.
void* watch(void*)
{
    while (sem_wait(&asked) != 0) {
    }
    const long deadline = monotonic_ms() + grace_ms;
    for (;;) {
        const timespec slice{0, look_ms * 1000000};
        nanosleep(&slice, nullptr);
        if (sdl_stop_told.load())
            return nullptr;
        if (monotonic_ms() < deadline || sdl_stop_in_wait.load() > 0)
            continue;
        if (sdl_stop_told.exchange(true))
            return nullptr;
        const int number = sdl_stop_signal.load();
        char line[96] = "tribute-sdl: stopped by ";
        std::strcat(line, sdl_stop_name(number));
        std::strcat(line, " (the display did not answer)\n");
        [[maybe_unused]] const ssize_t told = write(2, line, std::strlen(line));
        _exit(sdl_stop_status(number));
    }
}

void start_watchdog()
{
    if (sem_init(&asked, 0, 0) != 0)
        return;
    // The watchdog takes no signal: each comes to the main thread and ends the sleep it is in.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    watching = pthread_create(&thread, nullptr, watch, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (watching)
        pthread_detach(thread);
}

}  // namespace

void sdl_catch_stop_signals()
{
    start_watchdog();
    struct sigaction action{};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a sleep ends when the signal comes
    for (int number : {SIGINT, SIGTERM}) {
        // A shell starts a background job with SIGINT ignored, so that Ctrl+C is not for it: it stays so.
        struct sigaction before{};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

const char* sdl_stop_name(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

int sdl_stop_status(int number) { return 128 + number; }

// A terminal outlives the programs it runs: nothing to hold.
void sdl_hold_own_console() {}
