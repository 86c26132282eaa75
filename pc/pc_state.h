// pc_state.h -- the simulated PC's state: memory, display controller, DAC, clock, DPMI host and heap.
// The machine's own files share it; tests read it to see what the hardware saw.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "dos_platform.h"
#include "pc_profile.h"
#include "pc_recorder.h"
#include "pc_timing.h"

enum class pc_clock_kind : std::uint8_t { virtual_time, real_time };

// What the controller puts on the screen.
struct pc_display {
    bool graphics;                 // false in text modes: nothing is scanned out
    std::uint16_t width, height;
    std::uint8_t bpp;
    std::uint32_t bytes_per_line;
    std::uint8_t bios_mode;        // what int 10h AH = 0Fh reports
    std::uint16_t vbe_mode;        // 0 when the mode was set through AH = 00h
    bool linear;
    pc_timing timing;
};

// One DPMI descriptor.
struct pc_descriptor {
    bool used;
    std::uint32_t base, limit;
};

// One physical range mapped by DPMI 0800h.
struct pc_mapping {
    std::uint32_t linear, physical, size;
};

// What a test may ask the machine to note, in order.
enum class pc_event_kind : std::uint8_t {
    real_int,           // vector, regs in and out
    write_conventional, // address, length in bytes
    write_conventional32,
    copy_to_segment,    // selector in port, address = offset, length
    port_in,
    port_out,
};
struct pc_event {
    pc_event_kind kind;
    std::uint64_t time_ns;
    std::uint8_t vector;
    std::uint16_t port;
    std::uint8_t value;
    std::uint32_t address, length;
    std::uint32_t window_a;        // window A's byte offset into video memory at the time
    dos_regs in, out;
    std::array<std::uint8_t, 19> crtc;   // for 4F02h with BX bit 11: the block at ES:DI
};

// Counts of accesses the hardware would not have taken well.
struct pc_faults {
    std::uint32_t rom_writes;           // writes into C0000h to FFFFFh
    std::uint32_t beyond_memory;        // conventional accesses at or past 1 MB
    std::uint32_t window_overruns;      // window writes past video memory
    std::uint32_t segment_overruns;     // copies past a descriptor's limit, or through a free one
    std::uint32_t unmapped_writes;      // segment copies to linear addresses nothing backs
    std::uint32_t bad_frees;            // frees of blocks or descriptors never handed out
};

struct pc_machine {
    pc_profile profile;
    pc_clock_kind clock = pc_clock_kind::virtual_time;

    // 1 MB of conventional memory, ROM at C0000h included; A0000h to AFFFFh is window A.
    std::vector<std::uint8_t> memory;
    std::array<std::uint16_t, 4> rom_texts{};  // offsets in the ROM of OEM, vendor, product, revision; 0: none
    std::vector<std::uint8_t> video;           // the controller's memory
    std::uint32_t window_a = 0, window_b = 0;  // positions in granularity units
    pc_display display{};

    // DAC: 256 entries of 6-bit components, with its index state machine.
    std::array<std::array<std::uint8_t, 3>, 256> dac{};
    // One component counter serves reads and writes, as on the VGA; setting either index resets it.
    std::uint8_t dac_read_index = 0, dac_write_index = 0, dac_component = 0;
    std::array<std::uint8_t, 3> dac_latch{};
    bool dac_reading = false;

    // Clock: virtual nanoseconds, or the wall clock since power-on.
    std::uint64_t now_ns = 0;
    std::chrono::steady_clock::time_point started;
    std::uint32_t boot_ticks = 0;              // BIOS tick count at power-on
    std::uint8_t last_status = 0xFF;           // the last value port 3DAh gave; FFh before any read
    std::uint64_t status_reads = 0;

    // DPMI host and run-time library.
    std::vector<pc_descriptor> descriptors;
    std::vector<pc_mapping> mappings;
    std::uint32_t next_linear = 0x84000000;
    bool eflags_id = false;
    std::size_t heap_used = 0;                 // bytes and blocks the program holds, since power-on
    std::size_t heap_blocks = 0;

    // Monitor: the last scanout and whether anything it shows may have changed since.
    bool dirty = true;
    std::uint64_t next_scanout_ns = 0;
    std::vector<std::uint8_t> scan;            // the frame being scanned out: row bytes x height
    std::vector<std::uint8_t> shown;           // the last frame that went out as a changed scanout
    std::array<std::array<std::uint8_t, 3>, 256> shown_dac{};
    bool shown_valid = false;
    std::uint32_t scanouts = 0;                // changed scanouts since power-on
    bool window_open = false;

    pc_recorder recorder;
    bool tracing = false;
    std::vector<pc_event> events;
    pc_faults faults{};
};

extern pc_machine pc;
// Power-ons since the program started; the heap tells its blocks apart by them.
extern std::uint32_t pc_power_ons;

// Fixed places of the simulated machine.
constexpr std::uint32_t pc_memory_size = 0x100000;
constexpr std::uint32_t pc_window_a_base = 0xA0000;
constexpr std::uint32_t pc_rom_base = 0xC0000;
constexpr std::uint32_t pc_transfer_area = 0x2A414;   // DOS extender's buffer: segment 2A41h, offset 4
constexpr std::uint32_t pc_transfer_size = 16384;
constexpr std::uint16_t pc_rom_segment = 0xC000;
constexpr std::uint32_t pc_rom_strings = 0x0100;      // offsets in the ROM
constexpr std::uint32_t pc_rom_mode_list = 0x0200;
constexpr std::uint32_t pc_rom_font_8x8 = 0x1000;
constexpr std::uint32_t pc_rom_font_8x14 = 0x2000;
constexpr std::uint32_t pc_rom_font_8x16 = 0x3000;
constexpr std::uint32_t pc_rom_empty_table = 0x4000;
constexpr std::uint32_t pc_top_mode_list = 0xFFE00;   // the runaway profile's tables, unterminated
constexpr std::uint32_t pc_top_oem_string = 0xFFFF0;
constexpr std::uint64_t pc_port_cost_ns = 1000;        // one ISA port access in virtual time
