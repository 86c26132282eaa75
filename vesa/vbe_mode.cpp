// vbe_mode.cpp -- the mode set: lookup, geometry, linear frame buffer or banks, 4F02h, the back buffer.
#include <cstring>

#include "vbe.h"

std::uint8_t vbe_saved_bios_mode = 3;
std::uint32_t vbe_bank_size;
std::uint16_t vbe_bank_count;
std::uint32_t vbe_bank_remainder;
std::uint16_t vbe_current_bank;
std::uint16_t vbe_lfb_selector;
std::uint32_t vbe_lfb_address;

namespace {

// Maps the linear frame buffer and describes it with a new descriptor; 0, or non-zero when the
// mapping failed. The descriptor calls' own results are not looked at.
int map_linear_frame_buffer()
{
    std::uint32_t linear = 0;
    if (dos_map_physical(vbe_lfb_address, vid_settings.frame_size, linear) != 0)
        return 1;
    std::uint16_t selector = 0;
    dos_alloc_descriptor(selector);
    vbe_lfb_selector = selector;
    dos_set_segment_base(vbe_lfb_selector, linear);
    dos_set_segment_limit(vbe_lfb_selector, vid_settings.frame_size - 1);
    return 0;
}

}  // namespace

std::uint8_t vbe_bios_get_mode()
{
    dos_regs r{};
    r.eax = 0x0F00;
    dos_real_int(0x10, r);
    return std::uint8_t(r.eax & 0xFF);
}

int vbe_set_mode(std::uint16_t mode, const crtc_block* crtc)
{
    dos_regs r{};
    if (crtc != nullptr) {
        dos_write_conventional(dos_transfer_area(), crtc->bytes, sizeof crtc->bytes);
        vbe_point_at_transfer_area(r);
    }
    r.eax = 0x4F02;
    r.ebx = mode;
    dos_real_int(0x10, r);
    return vbe_succeeded(r) ? 0 : vid_mode_no_match;
}

void vbe_set_bank(std::uint16_t bank)
{
    vbe_current_bank = bank;
    // 4F05h takes the window position in granularity units, and a bank is one such unit.
    for (std::uint32_t window = 0; window < 2; ++window) {
        dos_regs r{};
        r.eax = 0x4F05;
        r.ebx = window;   // BH = 0: set the position of window BL
        r.edx = bank;
        dos_real_int(0x10, r);
    }
}

int vid_set_mode(const char* settings_path)
{
    vbe_begin_mode_set();
    if (vid_detect() != vid_detect_found)
        return vid_mode_no_display;

    crtc_block crtc{};
    const int file_result = vid_read_settings(settings_path, crtc);

    vid_settings.mode = vbe_find_mode(vid_settings.width, vid_settings.height, vid_settings.bpp);
    if (vid_settings.mode == 0xFFFF)
        return vid_mode_no_match;
    if (vid_info.version < 20)
        vid_settings.use_lfb = 0;
    // A failure leaves vbe_mode_info_block as the probe left it, and the steps below use that.
    vbe_get_mode_info(vid_settings.mode, vbe_mode_info_block);

    vid_settings.bpp = vbe_mode_info_block[mib_bits_per_pixel];
    vid_settings.bytes_per_pixel = std::uint16_t((vid_settings.bpp + 7) / 8);
    vid_settings.bytes_per_line = std::uint16_t(vid_settings.width * vid_settings.bytes_per_pixel);
    vid_settings.frame_size =
        std::uint32_t(vid_settings.width) * vid_settings.height * vid_settings.bytes_per_pixel;
    vid_settings.aspect = float(static_cast<long double>(vid_settings.width) / vid_settings.height * 0.75L);

    if (vid_settings.use_lfb == 1) {
        vid_settings.mode |= vbe_mode_linear;
        vbe_lfb_address = vbe_load_le32(vbe_mode_info_block + mib_phys_base);
        // The buffer is mapped before the mode is set.
        if (map_linear_frame_buffer() != 0)
            return vid_mode_lfb_unmapped;
    }

    const std::uint32_t granularity_kb = vbe_load_le16(vbe_mode_info_block + mib_win_granularity);
    // Banks are granularity units: a banked mode whose granularity reads 0 cannot be driven, and
    // the display is left as it is.
    if (vid_settings.use_lfb == 0 && granularity_kb == 0)
        return vid_mode_no_match;

    if (vid_settings.use_crtc == 1) {
        vid_settings.mode |= vbe_mode_crtc;
        if (vbe_set_mode(vid_settings.mode, &crtc) != 0)
            return vid_mode_no_match;
    } else if (vbe_set_mode(vid_settings.mode, nullptr) != 0) {
        return vid_mode_no_match;
    }

    if (vid_settings.use_lfb == 0) {
        vbe_bank_size = granularity_kb * 1024;
        vbe_bank_count = std::uint16_t(vid_settings.frame_size / vbe_bank_size);
        vbe_bank_remainder = vid_settings.frame_size % vbe_bank_size;
        vbe_set_bank(0);
    }

    back_buffer = static_cast<std::uint8_t*>(dos_alloc(vid_settings.frame_size));
    if (back_buffer == nullptr)
        return vid_mode_no_memory;
    return file_result;
}
