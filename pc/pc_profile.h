// pc_profile.h -- a controller profile: the facts one simulated display controller and the machine around it answer with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One mode the controller lists, as its ModeInfoBlock describes it.
struct pc_mode {
    std::uint16_t number;
    std::uint16_t width, height;   // pixels, or characters in text modes
    std::uint8_t bpp;              // BitsPerPixel as reported
    std::uint8_t memory_model;     // 0 text, 3 planar, 4 packed pixel, 6 direct colour
    std::uint8_t red_size, red_position, green_size, green_position, blue_size, blue_position;
    std::uint8_t rsvd_size, rsvd_position;
};
constexpr std::uint8_t pc_model_text = 0;
constexpr std::uint8_t pc_model_planar = 3;
constexpr std::uint8_t pc_model_packed = 4;
constexpr std::uint8_t pc_model_direct = 6;

// Where the controller keeps the texts and the mode list that the VbeInfoBlock points at.
enum class pc_table_place : std::uint8_t {
    rom,            // in the video ROM at C000h
    info_block,     // in the reserved part of the caller's VbeInfoBlock, which the next 4F01h overwrites
    top_of_memory,  // unterminated, running into the end of conventional memory
};

struct pc_profile {
    std::string name;
    std::string summary;

    // VbeInfoBlock.
    std::uint16_t version = 0x0200;            // BCD: 0200h is VBE 2.0
    char signature[4] = {'V', 'E', 'S', 'A'};
    const char* oem = "S3 Incorporated. Trio64";
    const char* vendor = "Tribute PC Simulator";   // null: a 0:0 pointer
    const char* product = "Simulated S3 Trio64 VBE 2.0";
    const char* revision = "tribute-pc 1";
    bool list_null = false;                    // a 0:0 mode list pointer
    std::uint16_t memory_64k = 32;
    pc_table_place table_place = pc_table_place::rom;
    bool stale_pointers = false;               // VBE 1.2: pointers left in the 2.0 fields all the same

    // ModeInfoBlock facts shared by every mode.
    std::uint16_t granularity_kb = 64;
    std::uint16_t window_kb = 64;
    bool window_b_usable = false;
    std::uint32_t lfb_base = 0xC0000000;       // 0: no linear frame buffer
    std::vector<pc_mode> modes;

    // Display timing of modes set without a CRTC block; VBE 3.0 controllers take a block.
    std::uint32_t refresh_hz = 70;
    bool accepts_crtc = false;

    // Faults.
    bool info_fails = false;                   // 4F00h returns AH = 01h
    std::uint16_t mode_info_fails_for = 0;     // the mode whose 4F01h fails; 0 for none
    bool set_mode_fails = false;               // 4F02h returns AH = 01h
    bool mapping_fails = false;                // DPMI 0800h fails
    std::size_t heap_bytes = 0;                // the run-time heap's room; 0 for plenty

    // The machine around the controller.
    bool cpuid = true;                         // EFLAGS bit 21 can be flipped
    std::uint32_t cpu_signature = 0x0543;      // leaf 1 EAX
    std::uint32_t cpu_features = 0x008001BF;   // leaf 1 EDX
    std::uint16_t windows_version = 0;         // int 2Fh AX = 160Ah answer; 0: no Windows running
    std::vector<std::string> environment;      // names of the DOS environment's variables
};

// The profile of that name, or null. The table lists the default ("s3") first.
const pc_profile* pc_find_profile(const std::string& name);
// Every profile, in table order.
const std::vector<pc_profile>& pc_profiles();
// The default profile's 42 modes.
std::vector<pc_mode> pc_s3_modes();
// The mode of that number in a profile, or null.
const pc_mode* pc_profile_mode(const pc_profile& p, std::uint16_t number);
// Bytes per pixel of a graphics mode (planar and text modes count as 1).
std::uint32_t pc_mode_bytes_per_pixel(const pc_mode& m);
