// uefi_video.cpp -- the UEFI back-end: the Graphics Output Protocol behind the video library's contract.
// The 8-bit back buffer is shown through a 256-entry palette in 6-bit DAC units, widened as every viewer
// of the DAC widens them, in the smallest mode that holds it (800 x 600 when offered), centred on black;
// by writes into the frame buffer where the firmware gives one, by Blt where it does not. The run keeps
// to the reference timeline by the clock calibrated at start: a present waits for the start of the 70 Hz
// refresh the timeline gives it (the first after the timeline's now, counted from the mode set), a wait
// of n ms ends n ms on, so the time drawing and converting take is absorbed, as the real retrace absorbs
// it for tribute.exe on a fast enough machine. A palette write shows at once in the waits and at the
// next present, as the DAC's would.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uefi_program.h"
#include "vga_font_record.h"
#include "vid.h"
#include "vid_colour.h"
#include "vid_info_texts.h"
#include "vid_timeline.h"

namespace {

// A run this far behind its timeline (the virtual machine was stopped for a while) goes on from where it
// is rather than hurrying through the presents it missed.
constexpr std::uint64_t late_ms = 250;
// Waits of this length or more are announced on COM1 first, as the boot host announces them: the
// screen holds still then.
constexpr std::uint32_t hold_ms = 500;

efi_gop* gop;
std::uint32_t saved_mode;
bool mode_on;
// The mode's geometry: the picture's offset within it, and the frame buffer (null: Blt only).
std::uint32_t screen_width, screen_height, stride, offset_x, offset_y;
std::uint32_t* frame_buffer;
efi_pixel_format pixel_format;
efi_pixel_bitmask masks;
// The frame as last presented, which a palette write changes on the screen; the 32-bit frame Blt takes.
std::uint8_t* shown;
std::uint32_t* blt_frame;
// The DAC: 6-bit components, and the 32-bit pixels they give in the mode's format.
std::uint8_t dac[256][3];
std::uint32_t pixels[256];
bool palette_changed = true;
std::uint64_t epoch;
vid_timeline timeline;
std::uint32_t seed;
bool seeded;

// A component of 8 bits placed under a mask of the bit-mask format.
std::uint32_t place(std::uint8_t v, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0, bits = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0)
        ++bits;
    const std::uint32_t value = bits >= 8 ? std::uint32_t(v) << (bits - 8) : std::uint32_t(v) >> (8 - bits);
    return (value << shift) & mask;
}

void update_pixels()
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t r = vid_dac_to_8bit(dac[i][0]), g = vid_dac_to_8bit(dac[i][1]),
                           b = vid_dac_to_8bit(dac[i][2]);
        if (pixel_format == efi_pixel_rgb8)
            pixels[i] = r | g << 8 | b << 16;
        else if (pixel_format == efi_pixel_bit_mask && frame_buffer != nullptr)
            pixels[i] = place(r, masks.red) | place(g, masks.green) | place(b, masks.blue);
        else   // bytes blue, green, red: the BGR format and Blt's pixels
            pixels[i] = b | g << 8 | r << 16;
    }
    palette_changed = false;
}

// Puts the shown frame on the screen through the palette.
void show()
{
    if (palette_changed)
        update_pixels();
    const std::uint32_t width = vid_settings.width, height = vid_settings.height;
    if (frame_buffer != nullptr) {
        for (std::uint32_t y = 0; y < height; ++y) {
            volatile std::uint32_t* out = frame_buffer + std::size_t(offset_y + y) * stride + offset_x;
            const std::uint8_t* in = shown + std::size_t(y) * width;
            for (std::uint32_t x = 0; x < width; ++x)
                out[x] = pixels[in[x]];
        }
        return;
    }
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        blt_frame[i] = pixels[shown[i]];
    gop->blt(gop, reinterpret_cast<efi_blt_pixel*>(blt_frame), efi_blt_buffer_to_video, 0, 0, offset_x, offset_y,
             width, height, 0);
}

// Waits for the clock to reach a point of the timeline.
void wait_for(std::int64_t ticks)
{
    const std::uint64_t due = epoch + std::uint64_t(ticks) * uefi_ticks_per_second / vid_ticks_per_second;
    const std::uint64_t now = uefi_now();
    if (std::int64_t(now - due) > std::int64_t(late_ms * uefi_ticks_per_second / 1000)) {
        epoch += now - due;
        return;
    }
    uefi_spin_until(due);
}

void free_buffers()
{
    std::free(back_buffer);
    std::free(shown);
    std::free(blt_frame);
    back_buffer = nullptr;
    shown = nullptr;
    blt_frame = nullptr;
}

// The BIOS tick count since midnight (18.2 a second) that the firmware's clock gives: the seed, the
// same kind of number tribute.exe seeds with.
std::uint32_t seed_from_clock()
{
    efi_time t{};
    std::uint64_t tick = 0;
    if (uefi_system->runtime_services->get_time(&t, nullptr) == efi_success) {
        const std::uint64_t ns = (std::uint64_t(t.hour) * 3600 + t.minute * 60 + t.second) * 1000000000ull +
                                 t.nanosecond % 1000000000u;
        tick = ns / 1000 * 1193182 / 65536 / 1000000;
    }
    seed = std::uint32_t(tick);
    seeded = true;
    return seed;
}

void print_decimal(std::uint32_t v)
{
    char text[12];
    const int n = std::snprintf(text, sizeof text, "%u", unsigned(v));
    uefi_serial_write(text, std::size_t(n));
}

}  // namespace

int vid_detect()
{
    void* found = nullptr;
    if (uefi_system->boot_services->locate_protocol(&efi_gop_guid, nullptr, &found) != efi_success ||
        found == nullptr)
        return vid_detect_call_failed;
    gop = static_cast<efi_gop*>(found);
    std::free(vid_info.modes);
    vid_free_texts();
    vid_info = {};
    vid_info.version = 20;
    std::memcpy(vid_info.signature, "GOP", 4);
    vid_info.memory_kb = std::uint32_t(gop->mode->frame_buffer_size / 1024);
    vid_set_texts("UEFI", "", "Graphics Output", "");
    const std::uint32_t count = gop->mode->max_mode;
    vid_info.modes = static_cast<vid_mode_entry*>(std::malloc(sizeof(vid_mode_entry) * (count > 0 ? count : 1)));
    if (vid_info.modes == nullptr)
        return vid_detect_no_memory;
    for (std::uint32_t m = 0; m < count; ++m) {
        std::uint64_t size = 0;
        efi_gop_mode_info* info = nullptr;
        if (gop->query_mode(gop, m, &size, &info) != efi_success || info == nullptr)
            continue;
        vid_info.modes[vid_info.mode_count++] = {std::uint16_t(m), std::int16_t(info->horizontal_resolution),
                                                 std::int16_t(info->vertical_resolution), 32};
        // QueryMode hands out a copy of the mode's record from the firmware's pool.
        uefi_system->boot_services->free_pool(info);
    }
    return vid_detect_found;
}

int vid_set_mode(const char*)
{
    if (vid_detect() != vid_detect_found)
        return vid_mode_no_display;
    // The mode asked for when offered, else the smallest that holds it.
    const std::uint32_t width = vid_settings.width, height = vid_settings.height;
    std::uint32_t chosen = 0xFFFFFFFF;
    std::uint64_t chosen_area = ~0ull;
    for (std::uint16_t i = 0; i < vid_info.mode_count; ++i) {
        const vid_mode_entry& e = vid_info.modes[i];
        const std::uint32_t w = std::uint16_t(e.width), h = std::uint16_t(e.height);
        if (w < width || h < height)
            continue;
        const std::uint64_t area = std::uint64_t(w) * h;
        if (area < chosen_area) {
            chosen = e.mode;
            chosen_area = area;
        }
    }
    if (chosen == 0xFFFFFFFF)
        return vid_mode_no_match;
    saved_mode = gop->mode->mode;
    if (gop->set_mode(gop, chosen) != efi_success)
        return vid_mode_no_match;
    mode_on = true;
    uefi_hold_console(true);
    const efi_gop_mode_info& info = *gop->mode->info;
    screen_width = info.horizontal_resolution;
    screen_height = info.vertical_resolution;
    stride = info.pixels_per_scan_line;
    pixel_format = info.pixel_format;
    masks = info.pixel_information;
    frame_buffer = pixel_format != efi_pixel_blt_only && gop->mode->frame_buffer_base != 0
                       ? reinterpret_cast<std::uint32_t*>(gop->mode->frame_buffer_base)
                       : nullptr;
    offset_x = (screen_width - width) / 2;
    offset_y = (screen_height - height) / 2;
    // The whole screen black, the picture's border included.
    efi_blt_pixel black{};
    gop->blt(gop, &black, efi_blt_video_fill, 0, 0, 0, 0, screen_width, screen_height, 0);

    vid_settings.bpp = 8;
    vid_settings.bytes_per_pixel = 1;
    vid_derive_mode_fields();
    vid_settings.mode = std::uint16_t(chosen);
    vid_settings.use_crtc = 0;
    free_buffers();
    back_buffer = static_cast<std::uint8_t*>(std::malloc(vid_settings.frame_size));
    shown = static_cast<std::uint8_t*>(std::malloc(vid_settings.frame_size));
    if (frame_buffer == nullptr)
        blt_frame = static_cast<std::uint32_t*>(std::malloc(std::size_t(vid_settings.frame_size) * 4));
    if (back_buffer == nullptr || shown == nullptr || (frame_buffer == nullptr && blt_frame == nullptr))
        return vid_mode_no_memory;
    std::memset(shown, 0, vid_settings.frame_size);
    std::memset(dac, 0, sizeof dac);
    palette_changed = true;
    epoch = uefi_now();
    timeline = {};
    return vid_mode_no_file;
}

int vid_flip(int wait)
{
    if (uefi_stop_pressed())
        uefi_stop();
    if (!mode_on || back_buffer == nullptr)
        return 0;
    wait_for(vid_timeline_present(timeline, wait));
    std::memcpy(shown, back_buffer, vid_settings.frame_size);
    show();
    return 0;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // 255 keeps a component as it is; the DAC keeps six bits of each.
    if (r != 255)
        dac[index][0] = r & 63;
    if (g != 255)
        dac[index][1] = g & 63;
    if (b != 255)
        dac[index][2] = b & 63;
    palette_changed = true;
    return 0;
}

void uefi_video_give_back()
{
    if (!mode_on)
        return;
    mode_on = false;
    gop->set_mode(gop, saved_mode);
    uefi_system->con_out->clear_screen(uefi_system->con_out);
    uefi_hold_console(false);
}

void vid_shutdown()
{
    uefi_video_give_back();
    free_buffers();
    vid_free_texts();
    std::free(vid_info.modes);
    vid_info.modes = nullptr;
    vid_info.mode_count = 0;
}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height) { return vga_font_record(width, height); }

void vid_delay(std::uint32_t ms)
{
    if (mode_on && palette_changed && shown != nullptr)
        show();
    if (ms >= hold_ms) {
        uefi_serial_write("host: wait ", 11);
        print_decimal(ms);
        uefi_serial_write(" ms, video set up at tick ", 26);
        print_decimal(seeded ? seed : 0);
        uefi_serial_write("\n", 1);
    }
    wait_for(vid_timeline_wait(timeline, ms));
    if (uefi_stop_pressed())
        uefi_stop();
}

const vid_build_traits vid_build = vid_dos_form(seed_from_clock);
