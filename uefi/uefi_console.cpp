// uefi_console.cpp -- COM1, the firmware's console, and the keys that stop the run.
#include <cstdio>

#include "uefi_program.h"

namespace {

constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t uart_data = 0, uart_interrupts = 1, uart_fifo = 2, uart_line_control = 3,
                        uart_modem_control = 4, uart_line_status = 5, uart_scratch = 7;
constexpr std::uint8_t line_status_transmitter_empty = 0x20;
// Polls of a transmitter that does not empty before COM1 is given up: far more than one character
// takes at 115200 baud.
constexpr std::uint32_t uart_patience = 65535;

bool serial_usable;
// Whether the firmware's console already writes to a UART (its terminal on COM1), which then shows
// standard output there itself.
bool console_on_serial;

// Text for the firmware's console while the graphics mode is on.
constexpr std::size_t held_size = 2048;
char held[held_size];
std::size_t held_length;
bool holding;

bool stop_seen;

std::uint8_t inb(std::uint16_t port)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outb(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

// Whether the ConOut variable (the console's device paths) names a UART.
bool console_names_uart()
{
    alignas(8) static std::uint8_t path[2048];
    std::uint64_t size = sizeof path;
    if (uefi_system->runtime_services->get_variable(u"ConOut", &efi_global_variable_guid, nullptr, &size, path) !=
        efi_success)
        return false;
    for (std::uint64_t at = 0; at + sizeof(efi_device_path_node) <= size;) {
        const auto* node = reinterpret_cast<const efi_device_path_node*>(path + at);
        const std::uint16_t length = std::uint16_t(node->length[0] | node->length[1] << 8);
        if (node->type == efi_path_messaging && node->subtype == efi_path_uart)
            return true;
        if (length < sizeof(efi_device_path_node))
            break;
        at += length;
    }
    return false;
}

void serial_put(char c)
{
    if (!serial_usable)
        return;
    std::uint32_t polls = 0;
    while ((inb(com1 + uart_line_status) & line_status_transmitter_empty) == 0)
        if (++polls == uart_patience) {
            serial_usable = false;
            return;
        }
    outb(com1 + uart_data, std::uint8_t(c));
}

void console_write(const char* text, std::size_t length)
{
    char16_t wide[130];
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n')
            wide[n++] = u'\r';
        wide[n++] = char16_t(std::uint8_t(text[i]));
        if (n >= 128 || i + 1 == length) {
            wide[n] = 0;
            uefi_system->con_out->output_string(uefi_system->con_out, wide);
            n = 0;
        }
    }
}

}  // namespace

void uefi_serial_start()
{
    console_on_serial = console_names_uart();
    // A UART keeps what is written to its scratch register, and its line status never reads FFh.
    outb(com1 + uart_scratch, 0x5A);
    serial_usable = inb(com1 + uart_scratch) == 0x5A && inb(com1 + uart_line_status) != 0xFF;
    if (!serial_usable || console_on_serial)
        return;   // the firmware's terminal has set it up as it wants it
    outb(com1 + uart_interrupts, 0);
    outb(com1 + uart_line_control, 0x80);   // the divisor: 115200 baud
    outb(com1 + uart_data, 1);
    outb(com1 + uart_interrupts, 0);
    outb(com1 + uart_line_control, 0x03);   // 8N1
    outb(com1 + uart_fifo, 0xC7);
    outb(com1 + uart_modem_control, 0x03);
}

void uefi_serial_write(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n')
            serial_put('\r');
        serial_put(text[i]);
    }
}

void uefi_output(const char* text, std::size_t length)
{
    if (!console_on_serial)
        uefi_serial_write(text, length);
    if (!holding) {
        console_write(text, length);
        return;
    }
    for (std::size_t i = 0; i < length && held_length < held_size; ++i)
        held[held_length++] = text[i];
}

void uefi_hold_console(bool hold)
{
    holding = hold;
    if (!hold && held_length > 0) {
        console_write(held, held_length);
        held_length = 0;
    }
}

bool uefi_stop_pressed()
{
    efi_input_key key;
    while (uefi_system->con_in->read_key_stroke(uefi_system->con_in, &key) == efi_success)
        if (key.scan_code == efi_scan_escape || key.unicode_char == 3)
            stop_seen = true;
    return stop_seen;
}

void uefi_stop()
{
    uefi_video_give_back();
    std::printf("Stopped by Escape or Ctrl+C.\n");
    std::fflush(stdout);
    uefi_finish(130);
}
