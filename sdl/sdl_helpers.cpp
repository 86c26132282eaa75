// sdl_helpers.cpp -- the VESA back-end's internals and the library's probes as SDL carries them: they do
// nothing, but for the Windows probe's look at the environment.
#include <cstdlib>
#include <initializer_list>

#include "sdl_backend.h"
#include "vbe_interface.h"

std::uint8_t vbe_bios_get_mode() { return 0; }
void vbe_bios_set_mode(std::uint8_t) {}
void vbe_set_bank(std::uint16_t) {}
void vbe_wait_retrace() {}
void vid_wait_display_blank() {}
int vid_cpuid_present() { return 0; }
int vid_cpuid_features(std::uint32_t&, std::uint32_t&) { return 0; }
char* vbe_copy_real_string(std::uint16_t, std::uint16_t) { return nullptr; }
int vbe_set_mode(std::uint16_t, const crtc_block*) { return 0; }
std::uint16_t vbe_find_mode(std::uint16_t, std::uint16_t, std::uint16_t) { return 0; }
int vbe_get_mode_info(std::uint16_t, std::uint8_t*) { return 0; }

std::uint32_t vbe_real_to_linear(std::uint16_t segment, std::uint16_t offset)
{
    return std::uint32_t(segment) * 16 + offset;
}

std::uint16_t vid_windows_version()
{
    for (const char* name : {"SystemRoot", "systemroot", "SYSTEMROOT"})
        if (std::getenv(name) != nullptr)
            return 0x0500;
    return 0x0400;
}
