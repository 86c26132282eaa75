// vbe_system_probes.cpp -- the library's probes of the system it runs on, which nothing in the demo calls: the Windows
// version and the processor.
#include "vbe.h"

std::uint16_t vid_windows_version()
{
    const char* const spellings[] = {"SystemRoot", "systemroot", "SYSTEMROOT"};
    for (const char* name : spellings)
        if (dos_env_exists(name))
            return 0x0500;
    dos_regs r{};
    r.eax = 0x160A;
    dos_real_int(0x2F, r);
    // A running Windows clears AX and gives its version in BX (major in BH, minor in BL).
    if ((r.eax & 0xFFFF) == 0)
        return std::uint16_t(r.ebx);
    return 0;
}

int vid_cpuid_present() { return dos_eflags_id_flips() ? 1 : 0; }

int vid_cpuid_features(std::uint32_t& signature, std::uint32_t& features)
{
    if (!vid_cpuid_present())
        return 0;
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    dos_cpuid(1, eax, ebx, ecx, edx);
    signature = eax;
    features = edx;
    return 1;
}
