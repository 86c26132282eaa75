// vbe_present.cpp -- the present (mode 13h, linear or banked), the retrace waits and the DAC palette.
#include "vbe.h"

namespace {

// VGA input status 1 and its bits.
constexpr std::uint16_t vga_input_status = 0x3DA;
constexpr std::uint8_t status_display_disabled = 0x01;   // horizontal or vertical blanking
constexpr std::uint8_t status_vertical_retrace = 0x08;
// The DAC's read index, write index and data ports.
constexpr std::uint16_t dac_read_index = 0x3C7;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;

}  // namespace

void vbe_wait_retrace()
{
    while (dos_inportb(vga_input_status) & status_vertical_retrace) {
    }
    while (!(dos_inportb(vga_input_status) & status_vertical_retrace)) {
    }
}

void vid_wait_display_blank()
{
    while (dos_inportb(vga_input_status) & (status_display_disabled | status_vertical_retrace)) {
    }
    for (;;) {
        const std::uint8_t s = dos_inportb(vga_input_status);
        if ((s & status_display_disabled) && !(s & status_vertical_retrace))
            return;
    }
}

int vid_flip(int wait)
{
    if (wait != 0)
        vbe_wait_retrace();
    // The tests run in this order: mode 13h is one copy whatever the other fields say.
    if (vid_settings.mode == vga_mode_13h) {
        dos_write_conventional(vga_window_a, back_buffer, vid_settings.frame_size);
        return 0;
    }
    if (vid_settings.use_lfb == 1) {
        dos_copy_to_segment(vbe_lfb_selector, 0, back_buffer, vid_settings.frame_size);
        return 0;
    }
    for (std::uint16_t n = 0; n < vbe_bank_count; ++n) {
        vbe_set_bank(n);
        dos_write_conventional32(vga_window_a, back_buffer + std::size_t(n) * vbe_bank_size, vbe_bank_size / 4);
    }
    if (vbe_bank_remainder != 0) {
        vbe_set_bank(vbe_bank_count);
        dos_write_conventional(vga_window_a, back_buffer + std::size_t(vbe_bank_count) * vbe_bank_size,
                               vbe_bank_remainder);
    }
    return 0;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // The entry's current components are read on every call; 255 keeps a component as it is.
    dos_outportb(dac_read_index, index);
    const std::uint8_t current_r = dos_inportb(dac_data);
    const std::uint8_t current_g = dos_inportb(dac_data);
    const std::uint8_t current_b = dos_inportb(dac_data);
    dos_outportb(dac_write_index, index);
    dos_outportb(dac_data, r == 255 ? current_r : r);
    dos_outportb(dac_data, g == 255 ? current_g : g);
    dos_outportb(dac_data, b == 255 ? current_b : b);
    return 0;
}
