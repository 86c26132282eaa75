// stdout_guard_posix.cpp -- tribute-sdl's and tribute-pc's guards for a standard output that starts closed or
// whose reader goes away.
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Started with descriptor 1 closed, the program's first open file (the X connection, a recording)
// would become descriptor 1 and take the closing message. /dev/full holds the place instead: the
// message then fails as it must, and the demo says so on standard error.
bool hold_closed_stdout()
{
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0 || fd == STDOUT_FILENO)
        return fd == STDOUT_FILENO;
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return true;
}

// A pipe whose reader has gone would end the process by SIGPIPE, with no message and status 141.
// Ignored, the write fails with EPIPE instead and reaches the checks every write has (the closing
// message's, the recording's). Neither program starts another, so nothing inherits the setting.
bool ignore_broken_pipes()
{
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

// Runs before main, so before SDL or the simulated PC opens anything.
[[maybe_unused]] const bool stdout_held = hold_closed_stdout();
[[maybe_unused]] const bool pipes_checked = ignore_broken_pipes();

}  // namespace
