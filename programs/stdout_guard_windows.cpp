// stdout_guard_windows.cpp -- tribute-sdl.exe's guard for a standard output that starts with no file behind it.
#include <fcntl.h>
#include <io.h>

#include <cstdint>

namespace {

// Started with no standard output (a parent that gave none), descriptor 1 is free, and the program's
// first opened file (the settings file) would take it and the closing message. Windows has no file
// that refuses writes as /dev/full does; NUL opened for reading holds the place instead: the message
// then fails as it must, and the demo says so on standard error.
bool hold_missing_stdout()
{
    const std::intptr_t handle = _get_osfhandle(1);
    // -2: the C run-time's mark for a standard stream with no handle.
    if (handle != -1 && handle != -2)
        return false;
    const int fd = _open("NUL", _O_RDONLY);
    if (fd < 0 || fd == 1)
        return fd == 1;
    _dup2(fd, 1);
    _close(fd);
    return true;
}

// Runs before main, so before SDL or the settings reader opens anything.
[[maybe_unused]] const bool stdout_held = hold_missing_stdout();

}  // namespace
