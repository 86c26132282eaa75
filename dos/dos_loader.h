// dos_loader.h -- what the image knows of the loader that started it: where it lies, the buffers in
// conventional memory, the descriptors it may allocate, and the loader's real-mode call and exit.
#pragma once

#include <cstdint>

// A far pointer to the loader's protected-mode code, as a 32-bit far call takes it.
struct [[gnu::packed]] dos_far_pointer {
    std::uint32_t offset;
    std::uint16_t selector;
};

// The loader's block, laid out as the loader writes it.
struct [[gnu::packed]] dos_loader_info {
    dos_far_pointer real_int;       // runs the interrupt described in the call block
    dos_far_pointer exit;           // ends the program, status in AL
    std::uint32_t base;             // linear address of the image's offset 0
    std::uint32_t block_size;       // bytes of the extended-memory block the image lives in
    std::uint32_t transfer, transfer_size;
    std::uint32_t io_buffer, io_buffer_size;   // conventional memory for DOS file calls
    std::uint32_t psp, environment;
    std::uint32_t call_block;       // the vector byte, 3 spare bytes, the DPMI 0300h register block
    std::uint32_t gdt;              // linear address of the descriptor table
    std::uint16_t first_free_selector, free_count;
    std::uint32_t linear;           // linear address of this block
};
static_assert(sizeof(dos_loader_info) == 60);

extern dos_loader_info dos_loader;

// The near pointer that reaches a linear address: the segments are based at dos_loader.base and wrap
// at 4 GB, so any linear address is reached, conventional memory included.
inline void* dos_pointer(std::uint32_t linear)
{
    return reinterpret_cast<void*>(std::uintptr_t(linear - dos_loader.base));
}

// The real-mode segment and offset of a linear address below 1 MB.
inline std::uint16_t dos_segment(std::uint32_t linear) { return std::uint16_t(linear >> 4); }
inline std::uint16_t dos_offset(std::uint32_t linear) { return std::uint16_t(linear & 15); }

// Sets up the heap and standard output; the start-up calls it before any constructor.
void dos_libc_start(std::uintptr_t heap_start);
