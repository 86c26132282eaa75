// efi.h -- the few firmware interfaces BOOTX64.EFI uses, declared from the published UEFI interface:
// the system table, the boot and run-time services it calls, the text console, the Graphics Output
// Protocol and the configuration table's ACPI entry. x86-64 only: every call takes the Microsoft
// calling convention, which mingw-w64's compiler uses by default.
#pragma once

#include <cstddef>
#include <cstdint>

using efi_status = std::uint64_t;
using efi_handle = void*;
using efi_event = void*;

// Zero is the only plain success. Warnings are small non-zero numbers without the top bit, so a
// test against efi_success counts them as failures too.
constexpr efi_status efi_success = 0;
// Errors have the top bit set and a small number below it, so efi_not_ready is 0x8000000000000006.
constexpr efi_status efi_error_bit = 0x8000000000000000ull;
constexpr efi_status efi_not_ready = efi_error_bit | 6;
constexpr efi_status efi_unsupported = efi_error_bit | 3;
constexpr efi_status efi_not_found = efi_error_bit | 14;

// The first three parts are little-endian integers in memory and data4 is bytes in order. The
// struct is 16 bytes with no padding, as the firmware lays it out.
struct efi_guid {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};

inline bool efi_same_guid(const efi_guid& a, const efi_guid& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// These 24 bytes open the system, boot and run-time tables, so the first member after the header
// is at offset 24.
struct efi_table_header {
    std::uint64_t signature;
    std::uint32_t revision, header_size, crc32, reserved;
};

// A key without a character arrives as a scan code with unicode_char 0. Control characters arrive
// in unicode_char, so Ctrl+C is 3 there while Escape is efi_scan_escape in scan_code.
struct efi_input_key {
    std::uint16_t scan_code;
    char16_t unicode_char;
};
constexpr std::uint16_t efi_scan_escape = 0x17;

struct efi_simple_text_input {
    // Each call through an interface passes that interface again as self, since these are plain
    // function pointers.
    efi_status (*reset)(efi_simple_text_input* self, bool extended_verification);
    // Does not wait: it gives efi_not_ready when no key is pending, which ends a loop that drains
    // the keys.
    efi_status (*read_key_stroke)(efi_simple_text_input* self, efi_input_key* key);
    efi_event wait_for_key;
};

struct efi_simple_text_output_mode {
    std::int32_t max_mode, mode, attribute, cursor_column, cursor_row;
    bool cursor_visible;
};

struct efi_simple_text_output {
    efi_status (*reset)(efi_simple_text_output* self, bool extended_verification);
    // Text is 16-bit characters ended by a zero. A line feed only moves down, so a new line needs
    // a carriage return as well.
    efi_status (*output_string)(efi_simple_text_output* self, const char16_t* text);
    efi_status (*test_string)(efi_simple_text_output* self, const char16_t* text);
    efi_status (*query_mode)(efi_simple_text_output* self, std::uint64_t mode, std::uint64_t* columns,
                             std::uint64_t* rows);
    efi_status (*set_mode)(efi_simple_text_output* self, std::uint64_t mode);
    efi_status (*set_attribute)(efi_simple_text_output* self, std::uint64_t attribute);
    efi_status (*clear_screen)(efi_simple_text_output* self);
    efi_status (*set_cursor_position)(efi_simple_text_output* self, std::uint64_t column, std::uint64_t row);
    efi_status (*enable_cursor)(efi_simple_text_output* self, bool visible);
    efi_simple_text_output_mode* mode;
};

// The pad bytes are part of the layout: pad1 puts nanosecond at offset 8, and the whole is 16
// bytes.
struct efi_time {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second, pad1;
    std::uint32_t nanosecond;
    std::int16_t time_zone;
    std::uint8_t daylight, pad2;
};

// The fixed 32-bit underlying type gives the argument the width the firmware expects.
enum efi_reset_type : std::uint32_t { efi_reset_cold = 0, efi_reset_warm = 1, efi_reset_shutdown = 2 };

// Entries left as void* are slots that keep the later ones at the firmware's offsets: get_variable
// must be at 72 and reset_system at 104. Dropping or reordering one would send calls through the
// wrong pointer. To use such a slot, give it its function type in place.
struct efi_runtime_services {
    efi_table_header header;
    efi_status (*get_time)(efi_time* time, void* capabilities);
    void* set_time;
    void* get_wakeup_time;
    void* set_wakeup_time;
    void* set_virtual_address_map;
    void* convert_pointer;
    // size goes in as the room in data and comes back as the variable's length, both in bytes.
    efi_status (*get_variable)(const char16_t* name, const efi_guid* vendor, std::uint32_t* attributes,
                               std::uint64_t* size, void* data);
    void* get_next_variable_name;
    void* set_variable;
    void* get_next_high_monotonic_count;
    void (*reset_system)(efi_reset_type type, efi_status status, std::uint64_t size, const void* data);
};

enum efi_allocate_type : std::uint32_t { efi_allocate_any_pages = 0 };
enum efi_memory_type : std::uint32_t { efi_loader_data = 2 };

// The order is the firmware's, with void* for services that have no signature here. Each slot is 8
// bytes, so stall is at offset 248 and locate_protocol at 320.
struct efi_boot_services {
    efi_table_header header;
    void* raise_tpl;
    void* restore_tpl;
    // Pages are 4096 bytes, so 10000 bytes take 3. With efi_allocate_any_pages the firmware picks
    // the place and writes it to address, and free_pages needs the same page count back.
    efi_status (*allocate_pages)(efi_allocate_type type, efi_memory_type memory, std::uint64_t pages,
                                 std::uint64_t* address);
    efi_status (*free_pages)(std::uint64_t address, std::uint64_t pages);
    void* get_memory_map;
    void* allocate_pool;
    efi_status (*free_pool)(void* buffer);
    void* create_event;
    void* set_timer;
    // Blocks until one of the count events is signalled, then stores its position in the array in
    // index.
    efi_status (*wait_for_event)(std::uint64_t count, efi_event* events, std::uint64_t* index);
    void* signal_event;
    void* close_event;
    void* check_event;
    void* install_protocol_interface;
    void* reinstall_protocol_interface;
    void* uninstall_protocol_interface;
    efi_status (*handle_protocol)(efi_handle handle, const efi_guid* protocol, void** interface);
    // This slot is part of the table too, and the entries after it depend on its 8 bytes.
    void* reserved;
    void* register_protocol_notify;
    void* locate_handle;
    void* locate_device_path;
    void* install_configuration_table;
    void* load_image;
    void* start_image;
    void* exit;
    void* unload_image;
    void* exit_boot_services;
    void* get_next_monotonic_count;
    efi_status (*stall)(std::uint64_t microseconds);
    // The timeout is in seconds, and 0 turns the watchdog off. Left running, it resets the machine
    // when it expires.
    efi_status (*set_watchdog_timer)(std::uint64_t timeout, std::uint64_t code, std::uint64_t size,
                                     const char16_t* data);
    void* connect_controller;
    void* disconnect_controller;
    void* open_protocol;
    void* close_protocol;
    void* open_protocol_information;
    void* protocols_per_handle;
    void* locate_handle_buffer;
    // Finds the first instance of the protocol in the system, where handle_protocol asks one given
    // handle.
    efi_status (*locate_protocol)(const efi_guid* protocol, void* registration, void** interface);
};

struct efi_configuration_table {
    efi_guid vendor_guid;
    // What this points at depends on vendor_guid, so compare that before casting.
    void* vendor_table;
};

struct efi_system_table {
    efi_table_header header;
    char16_t* firmware_vendor;
    std::uint32_t firmware_revision;
    // The compiler puts 4 bytes of padding before this pointer, which brings it to offset 40 as in
    // the firmware's table.
    efi_handle console_in_handle;
    efi_simple_text_input* con_in;
    efi_handle console_out_handle;
    efi_simple_text_output* con_out;
    efi_handle standard_error_handle;
    efi_simple_text_output* std_err;
    efi_runtime_services* runtime_services;
    efi_boot_services* boot_services;
    // The array has no end marker, so this count is the only bound for a walk over it.
    std::uint64_t configuration_table_entries;
    efi_configuration_table* configuration_table;
};

// The Graphics Output Protocol.
enum efi_pixel_format : std::uint32_t {
    efi_pixel_rgb8 = 0,       // bytes red, green, blue, reserved
    efi_pixel_bgr8 = 1,       // bytes blue, green, red, reserved
    efi_pixel_bit_mask = 2,   // the masks below
    efi_pixel_blt_only = 3,   // no frame buffer: Blt only
};

// Holds meaning only with efi_pixel_bit_mask. Each mask marks a colour's bits in the pixel: a red
// mask of 0x00FF0000 puts red at bits 16 to 23.
struct efi_pixel_bitmask {
    std::uint32_t red, green, blue, reserved;
};

struct efi_gop_mode_info {
    std::uint32_t version;
    std::uint32_t horizontal_resolution, vertical_resolution;
    efi_pixel_format pixel_format;
    efi_pixel_bitmask pixel_information;
    // Can exceed horizontal_resolution, so rows must be stepped by this: with 1376 here and 1366
    // visible, the second row starts at pixel 1376.
    std::uint32_t pixels_per_scan_line;
};

struct efi_gop_mode {
    // max_mode is a count, so the valid mode numbers run from 0 to max_mode - 1.
    std::uint32_t max_mode, mode;
    efi_gop_mode_info* info;
    std::uint64_t size_of_info;
    // An address held as an integer, to be cast before use. It is not usable with
    // efi_pixel_blt_only.
    std::uint64_t frame_buffer_base;
    std::uint64_t frame_buffer_size;
};

// Blt's pixel: blue, green, red, reserved.
struct efi_blt_pixel {
    std::uint8_t blue, green, red, reserved;
};

enum efi_blt_operation : std::uint32_t {
    // A fill takes its colour from the first pixel of the buffer.
    efi_blt_video_fill = 0,
    efi_blt_video_to_buffer = 1,
    efi_blt_buffer_to_video = 2,
};

struct efi_gop {
    // The firmware allocates info for the caller, who releases it with free_pool.
    efi_status (*query_mode)(efi_gop* self, std::uint32_t mode, std::uint64_t* size, efi_gop_mode_info** info);
    efi_status (*set_mode)(efi_gop* self, std::uint32_t mode);
    // delta is the length of a buffer row in bytes, not pixels: for part of a 640-pixel-wide
    // buffer it is 2560. Zero means the buffer's rows are exactly width pixels.
    efi_status (*blt)(efi_gop* self, efi_blt_pixel* buffer, efi_blt_operation operation, std::uint64_t source_x,
                      std::uint64_t source_y, std::uint64_t destination_x, std::uint64_t destination_y,
                      std::uint64_t width, std::uint64_t height, std::uint64_t delta);
    efi_gop_mode* mode;
};

constexpr efi_guid efi_gop_guid = {0x9042a9de, 0x23dc, 0x4a38, {0x96, 0xfb, 0x7a, 0xde, 0xd0, 0x80, 0x51, 0x6a}};
// The firmware's own variables (ConOut, the console's device paths).
constexpr efi_guid efi_global_variable_guid = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};

// A device path node: type, subtype, length (little-endian, the header included).
struct efi_device_path_node {
    // length is two bytes because nodes follow one another without alignment. {0x13, 0x00} is 19,
    // and the next node starts 19 bytes after this one's start.
    std::uint8_t type, subtype, length[2];
};
constexpr std::uint8_t efi_path_messaging = 3;
// A subtype counts only together with its type: 14 means a UART only under efi_path_messaging, so
// both must be tested.
constexpr std::uint8_t efi_path_uart = 14;
constexpr std::uint8_t efi_path_end = 0x7F;
