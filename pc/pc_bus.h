// pc_bus.h -- conventional memory as the bus routes it (RAM, window A, ROM), and the VGA ports.
#pragma once

#include <cstddef>
#include <cstdint>

void pc_read(std::uint32_t linear, void* destination, std::size_t length);
void pc_write(std::uint32_t linear, const void* source, std::size_t length);
// Byte offset into video memory of window A's first byte.
std::uint32_t pc_window_a_offset();
// Writes into video memory at an offset, as window A or the linear frame buffer deliver them.
void pc_write_video(std::uint32_t offset, const std::uint8_t* source, std::size_t length);
// Builds ROM, BIOS data area and the controller's tables for the profile.
void pc_build_memory();

std::uint8_t pc_port_in(std::uint16_t port);
void pc_port_out(std::uint16_t port, std::uint8_t value);
// Loads the DAC with the BIOS's default 256-colour palette.
void pc_load_default_palette();
