// gop_filter.cpp -- a stand-in for firmware whose Graphics Output Protocol lacks modes: it hides from the
// firmware's GOP every mode of exactly 800 x 600 (or, built with HIDE_LARGE, every mode that holds
// 800 x 600), lists on COM1 the modes left, and starts the UEFI program carried inside it. Booted as
// /EFI/BOOT/BOOTX64.EFI of a test disk.
#include <cstddef>
#include <cstdint>

#include "efi.h"

// DEMO_IMAGE: the program's path, a string.
asm(".section .rdata,\"dr\"\n"
    ".balign 16\n"
    "demo_image:\n"
    ".incbin \"" DEMO_IMAGE "\"\n"
    "demo_image_end:\n"
    ".text\n");
// Both names are labels in the assembly above, declared as arrays so that each stands for an
// address. Their difference is the embedded program's length in bytes, which efi_main passes to
// the loader.
extern "C" const std::uint8_t demo_image[], demo_image_end[];

namespace {

constexpr std::uint32_t most_modes = 256;
efi_gop* gop;
// The firmware's own functions, saved before efi_main overwrites the protocol's pointers; without
// them query and set would have nothing to forward to but themselves.
efi_status (*real_query)(efi_gop*, std::uint32_t, std::uint64_t*, efi_gop_mode_info**);
efi_status (*real_set)(efi_gop*, std::uint32_t);
// Indexed by the number a caller sees, holding the firmware's number. If the firmware has modes 0
// to 3 and 1 is hidden, it holds 0, 2, 3, so a caller's mode 1 is the firmware's 2.
std::uint32_t shown_modes[most_modes];
std::uint32_t shown_count;

bool hidden(const efi_gop_mode_info& info)
{
#ifdef HIDE_LARGE
    return info.horizontal_resolution >= 800 && info.vertical_resolution >= 600;
#else
    return info.horizontal_resolution == 800 && info.vertical_resolution == 600;
#endif
}

efi_status query(efi_gop* self, std::uint32_t mode, std::uint64_t* size, efi_gop_mode_info** info)
{
    if (mode >= shown_count)
        return efi_error_bit | 2;   // invalid parameter
    return real_query(self, shown_modes[mode], size, info);
}

efi_status set(efi_gop* self, std::uint32_t mode)
{
    if (mode >= shown_count)
        return efi_unsupported;
    const efi_status s = real_set(self, shown_modes[mode]);
    // Callers read the current mode from the shared record, so after a successful switch it must
    // hold their number, not the firmware's. A failed switch leaves it alone.
    if (s == efi_success)
        self->mode->mode = mode;
    return s;
}

void outb(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
std::uint8_t inb(std::uint16_t port)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void put(const char* text)
{
    for (; *text != '\0'; ++text) {
        // Waits for the transmitter-empty bit, but for at most 65535 polls; then the byte is sent
        // regardless, so a port that never reports ready cannot hang the boot.
        for (int polls = 0; polls < 65535 && (inb(0x3FD) & 0x20) == 0; ++polls) {
        }
        outb(0x3F8, std::uint8_t(*text));
    }
}

void put_number(std::uint32_t v)
{
    char digits[11];
    int n = 0;
    // Digits come out lowest first and are reversed below. Testing at the end makes 0 print as one
    // digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char text[12];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    put(text);
}

}  // namespace

extern "C" efi_status efi_main(efi_handle image, efi_system_table* system)
{
    void* found = nullptr;
    if (system->boot_services->locate_protocol(&efi_gop_guid, nullptr, &found) == efi_success && found != nullptr) {
        gop = static_cast<efi_gop*>(found);
        real_query = gop->query_mode;
        real_set = gop->set_mode;
        // This value means that the firmware's current mode has not been found among those kept.
        std::uint32_t current = 0xFFFFFFFF;
        put("gop_filter: modes left:");
        for (std::uint32_t m = 0; m < gop->mode->max_mode && shown_count < most_modes; ++m) {
            std::uint64_t size = 0;
            efi_gop_mode_info* info = nullptr;
            // A mode that cannot be queried is left out just like a hidden one.
            if (real_query(gop, m, &size, &info) != efi_success || info == nullptr || hidden(*info))
                continue;
            if (m == gop->mode->mode)
                current = shown_count;
            shown_modes[shown_count++] = m;
            put(" ");
            put_number(info->horizontal_resolution);
            put("x");
            put_number(info->vertical_resolution);
        }
        put("\r\n");
        // The firmware's mode, if hidden, becomes the first mode left.
        if (current == 0xFFFFFFFF && shown_count > 0 && real_set(gop, shown_modes[0]) == efi_success)
            current = 0;
        // Replaced only after the listing, in the firmware's own protocol instance, so the program
        // started below meets the filter when it locates the protocol.
        gop->query_mode = query;
        gop->set_mode = set;
        gop->mode->max_mode = shown_count;
        if (current != 0xFFFFFFFF)
            gop->mode->mode = current;
    }
    efi_handle demo = nullptr;
    using load_image = efi_status (*)(bool, efi_handle, void*, const void*, std::uint64_t, efi_handle*);
    using start_image = efi_status (*)(efi_handle, std::uint64_t*, char16_t**);
    const auto load = reinterpret_cast<load_image>(system->boot_services->load_image);
    const auto start = reinterpret_cast<start_image>(system->boot_services->start_image);
    const efi_status s = load(false, image, nullptr, demo_image, std::uint64_t(demo_image_end - demo_image), &demo);
    if (s != efi_success) {
        put("gop_filter: the firmware does not load the program\r\n");
        return s;
    }
    return start(demo, nullptr, nullptr);
}
