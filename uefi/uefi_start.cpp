// uefi_start.cpp -- BOOTX64.EFI's entry and its end: the firmware's watchdog off, COM1, the clock
// calibrated, the heap, the static constructors, then main; at the end the closing lines, the status
// to the emulator's exit port where one can be, and a restart on a key, as the legacy boot disk ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uefi_program.h"

efi_system_table* uefi_system;
efi_handle uefi_image;
std::uint64_t uefi_ticks_per_second = 1000000000;

namespace {

// The heap: enough for the back buffer, the shown frame, the 32-bit frame Blt takes and the rest.
constexpr std::uint64_t heap_pages = 4096;   // 16 MB
// QEMU's exit device (isa-debug-exit) at port F4h ends QEMU with 2 x status + 1.
constexpr std::uint16_t debug_exit_port = 0xF4;

int program_status;

// The counter ticks over one Stall of the given length, the least of a few tries: a try that a virtual
// machine's host interrupts only comes out longer.
std::uint64_t ticks_over_stall(std::uint64_t microseconds)
{
    std::uint64_t least = ~0ull;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t start = uefi_now();
        uefi_system->boot_services->stall(microseconds);
        const std::uint64_t ticks = uefi_now() - start;
        if (ticks < least)
            least = ticks;
    }
    return least;
}

void cpuid(std::uint32_t leaf, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d)
{
    asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(0));
}

// Whether this is QEMU (its TCG or KVM), the one machine with an exit device at port F4h: a processor
// that reports a hypervisor (CPUID leaf 1, ECX bit 31; never set on a real processor) whose signature
// (leaf 40000000h) is QEMU's own or KVM's. On a real PC nothing is written to the port.
bool exit_device_possible()
{
    std::uint32_t a, b, c, d;
    cpuid(1, a, b, c, d);
    if ((c & 0x80000000u) == 0)
        return false;
    cpuid(0x40000000u, a, b, c, d);
    char signature[13];
    std::memcpy(signature, &b, 4);
    std::memcpy(signature + 4, &c, 4);
    std::memcpy(signature + 8, &d, 4);
    signature[12] = '\0';
    return std::memcmp(signature, "TCGTCGTCGTCG", 12) == 0 || std::memcmp(signature, "KVMKVMKVM\0\0\0", 12) == 0;
}

void outb(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

// Empties the firmware's key queue; the keys pressed during the run do not count.
void flush_keys()
{
    efi_input_key key;
    while (uefi_system->con_in->read_key_stroke(uefi_system->con_in, &key) == efi_success) {
    }
}

}  // namespace

void uefi_calibrate_clock()
{
    // The difference of a short and a long Stall: what a call costs beyond its wait drops out.
    constexpr std::uint64_t short_us = 10000, long_us = 110000;
    const std::uint64_t a = ticks_over_stall(short_us);
    const std::uint64_t b = ticks_over_stall(long_us);
    if (b > a)
        uefi_ticks_per_second = (b - a) * 1000000 / (long_us - short_us);
}

void uefi_spin_until(std::uint64_t deadline)
{
    while (std::int64_t(uefi_now() - deadline) < 0)
        asm volatile("pause");
}

void uefi_finish(int status)
{
    uefi_video_give_back();
    std::printf("\ntribute has ended with status %d.\n", status & 0xFF);
    std::printf("The computer may be switched off now, or restarted with any key.\n");
    std::fflush(stdout);
    if (exit_device_possible())
        outb(debug_exit_port, std::uint8_t(status));
    flush_keys();
    std::uint64_t index;
    uefi_system->boot_services->wait_for_event(1, &uefi_system->con_in->wait_for_key, &index);
    uefi_system->runtime_services->reset_system(efi_reset_warm, efi_success, 0, nullptr);
    for (;;)
        asm volatile("hlt");
}

// The program's main, reached under its own symbol name.
int uefi_program_main() __asm__("main");

// mingw-w64's compiler calls __main at the start of main for the static constructors; they have run.
extern "C" void __main() {}

// The static constructors, in the list the linker builds: -1, the functions, 0.
extern "C" void (*__CTOR_LIST__[])();

extern "C" efi_status efi_main(efi_handle image, efi_system_table* system)
{
    uefi_image = image;
    uefi_system = system;
    // The firmware would restart the machine after five minutes of a boot application.
    system->boot_services->set_watchdog_timer(0, 0, 0, nullptr);
    uefi_serial_start();
    std::uint64_t heap = 0;
    if (system->boot_services->allocate_pages(efi_allocate_any_pages, efi_loader_data, heap_pages, &heap) !=
        efi_success) {
        static const char16_t message[] = u"Not enough memory for tribute.\r\n";
        system->con_out->output_string(system->con_out, message);
        return efi_error_bit | 9;   // out of resources
    }
    uefi_libc_start(reinterpret_cast<void*>(heap), heap_pages * 4096);
    uefi_calibrate_clock();
    std::size_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr)
        ++count;
    for (std::size_t i = count; i > 0; --i)
        __CTOR_LIST__[i]();
    program_status = uefi_program_main();
    std::exit(program_status);
}
