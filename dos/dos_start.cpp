// dos_start.cpp -- the image's start: the loader's block, the coprocessor, the run-time library,
// the static constructors, then main and exit with its status.
#include <cstdlib>
#include <cstring>

#include "dos_loader.h"

dos_loader_info dos_loader;

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
extern char __image_end[];
[[noreturn]] void dos_start(std::uint32_t base, std::uint32_t info_linear);
}

// The program's main, reached under its own symbol name.
int dos_program_main() __asm__("main");

void dos_start(std::uint32_t base, std::uint32_t info_linear)
{
    std::memcpy(&dos_loader, reinterpret_cast<const void*>(std::uintptr_t(info_linear - base)), sizeof dos_loader);
    // Every exception masked, extended precision, rounding to nearest.
    asm volatile("fninit");
    dos_libc_start(reinterpret_cast<std::uintptr_t>(__image_end));
    for (void (**f)() = __init_array_start; f != __init_array_end; ++f)
        (*f)();
    std::exit(dos_program_main());
}
