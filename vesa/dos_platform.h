// dos_platform.h -- the DOS platform operations the VESA back-end needs: the seam between the
// back-end's own logic and whatever stands behind it (a DPMI host on DOS, or the simulated PC).
#pragma once

#include <cstddef>
#include <cstdint>

// The real-mode register block of DPMI function 0300h, 50 bytes in the host's layout.
struct [[gnu::packed]] dos_regs {
    std::uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    std::uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
static_assert(sizeof(dos_regs) == 50);

// Conventional memory ends here: no real-mode address reaches beyond it.
constexpr std::uint32_t dos_conventional_end = 0x100000;

// Simulates a real-mode interrupt through the DPMI host (0300h, no stack words): the registers go
// in and come back in regs. Returns 0, or non-zero when the host refused the call.
int dos_real_int(std::uint8_t vector, dos_regs& regs);

// Linear address of the transfer area: at least dos_transfer_size bytes of conventional memory.
std::uint32_t dos_transfer_area();
constexpr std::size_t dos_transfer_size = 512;

// Conventional memory at a linear address below dos_conventional_end.
void dos_read_conventional(std::uint32_t linear, void* destination, std::size_t length);
void dos_write_conventional(std::uint32_t linear, const void* source, std::size_t length);
// The same write as a count of 32-bit units (the banked present's copy).
void dos_write_conventional32(std::uint32_t linear, const void* source, std::size_t units);

// Copies into the segment that a descriptor describes (the linear frame buffer).
void dos_copy_to_segment(std::uint16_t selector, std::uint32_t offset, const void* source, std::size_t length);

// DPMI 0800h: maps a physical range; 0 with its linear address, non-zero on failure.
int dos_map_physical(std::uint32_t physical, std::uint32_t size, std::uint32_t& linear);
// DPMI 0000h (one descriptor), 0007h, 0008h and 0001h; 0 on success.
int dos_alloc_descriptor(std::uint16_t& selector);
int dos_set_segment_base(std::uint16_t selector, std::uint32_t linear);
int dos_set_segment_limit(std::uint16_t selector, std::uint32_t limit);
int dos_free_descriptor(std::uint16_t selector);

// VGA ports.
std::uint8_t dos_inportb(std::uint16_t port);
void dos_outportb(std::uint16_t port, std::uint8_t value);

// The run-time library's heap; null when it has no room.
void* dos_alloc(std::size_t size);
void dos_free(void* block);

// The environment: whether the variable is set.
bool dos_env_exists(const char* name);

// The processor identification: whether EFLAGS bit 21 can be flipped (the flipped value is left),
// and the instruction itself for a leaf.
bool dos_eflags_id_flips();
void dos_cpuid(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx, std::uint32_t& edx);
