// ctrl_c_parent.cpp -- a Windows parent that starts a program with Ctrl+C ignored, as cmd's `start /b`
// does, then presses Ctrl+C and later Ctrl+Break on the console they share, and reports what the
// child did: ctrl_c_parent ignore|group|plain SECONDS REPORT PROGRAM [ARGUMENT...]
//   ignore: SetConsoleCtrlHandler(NULL, TRUE) before the start, which the child inherits;
//   group:  the child started with CREATE_NEW_PROCESS_GROUP, which disables Ctrl+C in it;
//   plain:  nothing ignored.
// SECONDS after the start comes Ctrl+C; if the child still runs 2 s later, Ctrl+Break, and if it still
// runs 5 s after that it is ended. Writes to the file REPORT (not to the console, which the child
// writes to as well) "ctrl+c: running" or "ctrl+c: ended STATUS", then "ctrl+break: ended STATUS" or
// "ctrl+break: running"; status 0 when it could report, 2 for bad arguments or a child that would
// not start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The parent stays: its own handler takes every event that reaches it, without the flag a child
// would inherit.
BOOL WINAPI keep_parent(DWORD) { return TRUE; }

std::string quoted(const char* argument)
{
    std::string out = "\"";
    for (const char* p = argument; *p != '\0'; ++p) {
        if (*p == '"')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (std::strcmp(argv[1], "ignore") != 0 && std::strcmp(argv[1], "group") != 0 &&
                     std::strcmp(argv[1], "plain") != 0)) {
        std::fprintf(stderr, "usage: ctrl_c_parent ignore|group|plain SECONDS REPORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const DWORD wait_ms = DWORD(std::atof(argv[2]) * 1000);
    std::string command;
    std::FILE* report = std::fopen(argv[3], "w");
    if (report == nullptr) {
        std::fprintf(stderr, "ctrl_c_parent: cannot write %s\n", argv[3]);
        return 2;
    }
    for (int i = 4; i < argc; ++i) {
        if (i > 4)
            command += ' ';
        command += quoted(argv[i]);
    }

    if (mode == "ignore")
        SetConsoleCtrlHandler(nullptr, TRUE);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    const DWORD flags = mode == "group" ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &start, &child)) {
        std::fprintf(stderr, "ctrl_c_parent: cannot start %s (error %lu)\n", command.c_str(), GetLastError());
        return 2;
    }
    // From here on Ctrl+C reaches the parent too: its own handler keeps it, in every mode.
    if (mode == "ignore")
        SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(keep_parent, TRUE);

    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, wait_ms) == WAIT_OBJECT_0) {
        GetExitCodeProcess(child.hProcess, &status);
        std::fprintf(report, "ctrl+c: ended %lu before it was pressed\n", status);
        return std::fclose(report) == 0 ? 0 : 2;
    }
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(child.hProcess, 2000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(child.hProcess, &status);
        std::fprintf(report, "ctrl+c: ended %lu\n", status);
        return std::fclose(report) == 0 ? 0 : 2;
    }
    std::fprintf(report, "ctrl+c: running\n");
    // Ctrl+Break goes to the child's group: its own in group mode, the console's otherwise.
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, mode == "group" ? child.dwProcessId : 0);
    if (WaitForSingleObject(child.hProcess, 5000) != WAIT_OBJECT_0) {
        std::fprintf(report, "ctrl+break: running\n");
        TerminateProcess(child.hProcess, 99);
        return std::fclose(report) == 0 ? 0 : 2;
    }
    GetExitCodeProcess(child.hProcess, &status);
    std::fprintf(report, "ctrl+break: ended %lu\n", status);
    return std::fclose(report) == 0 ? 0 : 2;
}
