// dos_descriptor.h -- the loader's descriptors that a program may allocate: free GDT slots handed out,
// given a base and a limit and taken back, as DPMI functions 0000h, 0007h, 0008h and 0001h do.
#pragma once

#include <cstdint>

// The slots: count descriptors of 8 bytes, the first one reached by first_selector.
struct dos_descriptor_table {
    std::uint8_t* entries;
    std::uint16_t first_selector;
    std::uint16_t count;
};

// The base and the limit (size - 1) a descriptor holds.
std::uint32_t dos_descriptor_base(const std::uint8_t* descriptor);
std::uint32_t dos_descriptor_limit(const std::uint8_t* descriptor);

// Each returns 0, or non-zero when the selector is not an allocated slot, no slot is free, or a
// limit above 1 MB does not end on a 4 KB boundary (its low 12 bits must be set).
// An allocated descriptor is a present, writable 32-bit data segment of base 0 and limit 0.
int dos_table_alloc(dos_descriptor_table& table, std::uint16_t& selector);
int dos_table_set_base(dos_descriptor_table& table, std::uint16_t selector, std::uint32_t base);
int dos_table_set_limit(dos_descriptor_table& table, std::uint16_t selector, std::uint32_t limit);
int dos_table_free(dos_descriptor_table& table, std::uint16_t selector);
