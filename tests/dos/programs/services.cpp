// services.cpp -- the DOS platform operations and the run-time library on a real DOS: each check
// prints one line, and the exit status is the number of checks that failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos_platform.h"

namespace {

int failures;

// A failed check is counted and the run goes on, so one missing service does not hide the results
// of those after it.
void check(bool ok, const char* what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

// Copies the BIOS timer count, 32 bits at linear address 46Ch, into a local. The BIOS raises it
// about 18.2 times a second, once in some 55 ms.
std::uint32_t ticks()
{
    std::uint32_t t;
    dos_read_conventional(0x46C, &t, sizeof t);
    return t;
}

}  // namespace

int main()
{
    dos_regs r{};
    // The mode comes back in AL and the column count in AH, so the check looks at the low byte
    // alone.
    r.eax = 0x0F00;
    check(dos_real_int(0x10, r) == 0 && (r.eax & 0xFF) == 3, "int 10h AH=0Fh reports text mode 3");

    // Two BIOS waits of 110 ms let the timer tick at least once: interrupts run in real mode.
    const std::uint32_t before = ticks();
    for (int i = 0; i < 2; ++i) {
        dos_regs w{};
        w.eax = 0x8600;
        // CX:DX holds the time as one 32-bit number: 1 * 65536 + 44464 = 110000.
        w.ecx = 1;
        w.edx = 0xADB0;   // 110000 us
        dos_real_int(0x15, w);
    }
    check(ticks() != before, "the BIOS tick count moves across int 15h waits");

    const std::uint32_t area = dos_transfer_area();
    check(area != 0 && area + dos_transfer_size <= dos_conventional_end && area % 16 == 0,
          "the transfer area lies in conventional memory");
    // The signature VBE2 asks for the full 512-byte block of VBE 2.0. The answer starts with VESA
    // instead, which shows that the call wrote to this very memory.
    std::uint8_t block[512] = {'V', 'B', 'E', '2'};
    dos_write_conventional(area, block, sizeof block);
    dos_regs v{};
    v.eax = 0x4F00;
    v.es = std::uint16_t(area >> 4);
    v.edi = area & 15;
    dos_real_int(0x10, v);
    dos_read_conventional(area, block, sizeof block);
    check((v.eax & 0xFFFF) == 0x004F && std::memcmp(block, "VESA", 4) == 0, "VBE 4F00h fills the transfer area");

    char bios_date[9] = {};
    // The ROM date has the form mm/dd/yy, so the slashes stand at 2 and 5. The ninth byte stays
    // zero and ends the string.
    dos_read_conventional(0xFFFF5, bios_date, 8);
    check(bios_date[2] == '/' && bios_date[5] == '/', "conventional memory reads reach the BIOS ROM");

    std::uint16_t selector = 0;
    check(dos_alloc_descriptor(selector) == 0 && selector != 0, "a descriptor is allocated");
    std::uint32_t linear = 0;
    const std::uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t seen[8] = {};
    // The descriptor reaches conventional memory at the transfer area.
    check(dos_set_segment_base(selector, area) == 0 && dos_set_segment_limit(selector, 511) == 0,
          "base and limit are set");
    // Offset 3 counts from the descriptor's base, so the bytes must turn up at area + 3 when read
    // back by linear address.
    dos_copy_to_segment(selector, 3, pattern, sizeof pattern);
    dos_read_conventional(area + 3, seen, sizeof seen);
    check(std::memcmp(seen, pattern, sizeof seen) == 0, "a copy through the descriptor lands at its base");
    // A limit above FFFFFh is stored in 4 KB pages, whose last byte always ends in FFFh; 123456h
    // ends in 456h and cannot be expressed.
    check(dos_set_segment_limit(selector, 0x123456) != 0, "a page-granular limit must end in FFFh");
    // The order matters: the first free must succeed and the second, on the same selector, must
    // fail.
    check(dos_free_descriptor(selector) == 0 && dos_free_descriptor(selector) != 0, "a freed descriptor is gone");
    check(dos_map_physical(0xA0000, 65536, linear) != 0, "conventional memory is not mapped");
    check(dos_map_physical(0xC0000000, 480000, linear) == 0 && linear == 0xC0000000, "the frame buffer maps to itself");

    // Writing the index to 3C7h selects the entry to read; 3C9h then gives red, green and blue in
    // turn, so the first read is red.
    dos_outportb(0x3C7, 0);
    const std::uint8_t red = dos_inportb(0x3C9);
    check(red == 0, "DAC entry 0 reads black");

    // The other two names catch a lookup that ignores case or accepts a mere prefix.
    check(dos_env_exists("COMSPEC") && !dos_env_exists("comspec") && !dos_env_exists("COMSPE"),
          "the environment holds COMSPEC under its exact name");

    void* a = std::malloc(480000);
    void* b = std::malloc(100);
    check(a != nullptr && b != nullptr && (reinterpret_cast<std::uintptr_t>(a) & 15) == 0, "the heap serves a frame");
    std::free(a);
    std::free(b);
    check(std::malloc(0x7FFFFFFF) == nullptr, "a block beyond the heap is refused");

    std::FILE* f = std::fopen("SERVICES.TXT", "r");
    char line[255];
    char* end = nullptr;
    check(f != nullptr, "a text file opens");
    if (f != nullptr) {
        check(std::fgets(line, sizeof line, f) != nullptr && std::strcmp(line, "[800 600]\n") == 0,
              "its first line reads without the carriage return");
        // The end pointer must stop at the newline, after the four characters of 36.0.
        check(std::fgets(line, sizeof line, f) != nullptr && std::strtod(line, &end) == 36.0 && end == line + 4,
              "a floating-point line converts");
        check(std::fgets(line, sizeof line, f) == nullptr, "the end of the file is seen");
        check(std::fclose(f) == 0, "the file closes");
    }
    check(std::fopen("NOSUCH.TXT", "r") == nullptr && std::fopen("", "r") == nullptr, "missing files do not open");

    std::uint32_t id_eax, id_ebx, id_ecx, id_edx;
    // CPUID is an invalid opcode on processors without it, so it runs only where the ID bit of
    // EFLAGS can be changed.
    if (dos_eflags_id_flips())
        dos_cpuid(1, id_eax, id_ebx, id_ecx, id_edx);
    std::printf("processor identification %s\n", dos_eflags_id_flips() ? "present" : "absent");

    // Volatile keeps the multiplication from being folded at compile time, so the coprocessor has
    // to do it.
    volatile long double x = 2.0L;
    check(x * 0.5L == 1.0L, "the coprocessor computes");
    std::printf("%d failed\n", failures);
    return failures;
}
