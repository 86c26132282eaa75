// host_stdout.cpp -- tribute-sdl's and tribute-pc's guard for a standard output that starts closed.
#include <cerrno>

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

// Runs before main, so before SDL or the simulated PC opens anything.
[[maybe_unused]] const bool stdout_held = hold_closed_stdout();

}  // namespace
