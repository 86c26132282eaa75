// vbe_shutdown.cpp -- giving the display back to the BIOS and releasing the library's memory.
#include "vbe.h"

void vbe_bios_set_mode(std::uint8_t mode)
{
    dos_regs r{};
    r.eax = mode;   // AH = 00h
    dos_real_int(0x10, r);
}

void vid_shutdown()
{
    vbe_bios_set_mode(vbe_saved_bios_mode);
    dos_free(back_buffer);
    back_buffer = nullptr;
    dos_free(vid_info.oem_string);
    dos_free(vid_info.vendor_name);
    dos_free(vid_info.product_name);
    dos_free(vid_info.product_revision);
    vid_info.oem_string = nullptr;
    vid_info.vendor_name = nullptr;
    vid_info.product_name = nullptr;
    vid_info.product_revision = nullptr;
    // Mode 13h keeps its table and descriptor until the next probe or the end of the program.
    if (vid_settings.mode == vga_mode_13h)
        return;
    dos_free(vid_info.modes);
    vid_info.modes = nullptr;
    if (vbe_lfb_selector != 0)
        dos_free_descriptor(vbe_lfb_selector);
    // The mapping itself stays in place until the program ends.
    vbe_lfb_selector = 0;
    vbe_lfb_address = 0;
}
