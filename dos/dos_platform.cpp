// dos_platform.cpp -- the DOS platform operations on real DOS, behind tribute.exe's own loader: the
// real-mode call through the loader, conventional memory and the frame buffer reached by near
// pointers and descriptors, descriptor slots in the loader's table, ports and the processor probe.
#include "dos_platform.h"

#include <cstdlib>
#include <cstring>

#include "dos_descriptor.h"
#include "dos_loader.h"

namespace {

dos_descriptor_table descriptors()
{
    return {static_cast<std::uint8_t*>(dos_pointer(dos_loader.gdt + dos_loader.first_free_selector)),
            dos_loader.first_free_selector, dos_loader.free_count};
}

}  // namespace

int dos_real_int(std::uint8_t vector, dos_regs& regs)
{
    std::uint8_t* block = static_cast<std::uint8_t*>(dos_pointer(dos_loader.call_block));
    block[0] = vector;
    std::memcpy(block + 4, &regs, sizeof regs);
    asm volatile("lcall *%0" : : "m"(dos_loader.real_int) : "eax", "ecx", "edx", "memory", "cc");
    std::memcpy(&regs, block + 4, sizeof regs);
    return 0;
}

std::uint32_t dos_transfer_area() { return dos_loader.transfer; }

void dos_read_conventional(std::uint32_t linear, void* destination, std::size_t length)
{
    std::memcpy(destination, dos_pointer(linear), length);
}

void dos_write_conventional(std::uint32_t linear, const void* source, std::size_t length)
{
    std::memcpy(dos_pointer(linear), source, length);
}

void dos_write_conventional32(std::uint32_t linear, const void* source, std::size_t units)
{
    // Plain 32-bit moves rather than rep movsd: DOSBox's dynamic core, which runs protected-mode
    // code, takes more than twice as long over a string move into the VGA window as over these.
    volatile std::uint32_t* d = static_cast<volatile std::uint32_t*>(dos_pointer(linear));
    const std::uint32_t* s = static_cast<const std::uint32_t*>(source);
    for (; units >= 8; units -= 8, d += 8, s += 8) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
        d[4] = s[4];
        d[5] = s[5];
        d[6] = s[6];
        d[7] = s[7];
    }
    for (; units > 0; --units)
        *d++ = *s++;
}

void dos_copy_to_segment(std::uint16_t selector, std::uint32_t offset, const void* source, std::size_t length)
{
    std::size_t dwords = length >> 2;
    asm volatile("pushl %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsl\n\t"
                 "movl %4, %%ecx\n\t"
                 "rep movsb\n\t"
                 "popl %%es"
                 : "+D"(offset), "+S"(source), "+c"(dwords)
                 : "r"(std::uint32_t(selector)), "r"(length & 3)
                 : "memory");
}

int dos_map_physical(std::uint32_t physical, std::uint32_t size, std::uint32_t& linear)
{
    // Paging stays off, so a physical address is its own linear address. Like a DPMI host, the loader
    // maps only devices above conventional memory, and no range that wraps past 4 GB.
    if (size == 0 || physical < dos_conventional_end || physical - 1 + size < physical)
        return 1;
    linear = physical;
    return 0;
}

int dos_alloc_descriptor(std::uint16_t& selector)
{
    dos_descriptor_table t = descriptors();
    return dos_table_alloc(t, selector);
}

int dos_set_segment_base(std::uint16_t selector, std::uint32_t linear)
{
    dos_descriptor_table t = descriptors();
    return dos_table_set_base(t, selector, linear);
}

int dos_set_segment_limit(std::uint16_t selector, std::uint32_t limit)
{
    dos_descriptor_table t = descriptors();
    return dos_table_set_limit(t, selector, limit);
}

int dos_free_descriptor(std::uint16_t selector)
{
    dos_descriptor_table t = descriptors();
    return dos_table_free(t, selector);
}

std::uint8_t dos_inportb(std::uint16_t port)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void dos_outportb(std::uint16_t port, std::uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

void* dos_alloc(std::size_t size) { return std::malloc(size); }

void dos_free(void* block) { std::free(block); }

bool dos_env_exists(const char* name) { return std::getenv(name) != nullptr; }

bool dos_eflags_id_flips()
{
    std::uint32_t before, after;
    asm volatile("pushfl\n\t"
                 "popl %0\n\t"
                 "movl %0, %1\n\t"
                 "xorl $0x200000, %1\n\t"
                 "pushl %1\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %1"
                 : "=&r"(before), "=&r"(after)
                 :
                 : "cc");
    return ((before ^ after) & 0x200000) != 0;
}

void dos_cpuid(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx, std::uint32_t& edx)
{
    asm volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(leaf), "c"(0));
}
