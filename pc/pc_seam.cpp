// pc_seam.cpp -- the DOS platform operations over the simulated PC: real-mode interrupts reflected to
// its BIOS, conventional memory, the VGA ports, the environment and the processor.
#include <cstring>

#include "pc_bios.h"
#include "pc_bus.h"
#include "pc_clock.h"

namespace {

// Answers the program's DOS calls from the simulated machine in the global pc. Interrupts, memory
// and port accesses are passed to the BIOS and bus code, while environment and processor questions
// are answered from the profile. While pc.tracing is on, interrupts, conventional writes and port
// accesses also append an event to pc.events. note does that without testing the flag, so its
// callers must, and the reference it returns holds only until the next event is added.
pc_event& note(pc_event_kind kind)
{
    pc_event e{};
    e.kind = kind;
    e.time_ns = pc_now();
    e.window_a = pc_window_a_offset();
    pc.events.push_back(e);
    return pc.events.back();
}

void note_write(pc_event_kind kind, std::uint32_t linear, std::size_t length)
{
    if (!pc.tracing)
        return;
    pc_event& e = note(kind);
    e.address = linear;
    e.length = std::uint32_t(length);
}

}  // namespace

int dos_real_int(std::uint8_t vector, dos_regs& regs)
{
    pc_sync();
    std::size_t traced = 0;
    if (pc.tracing) {
        pc_event& e = note(pc_event_kind::real_int);
        e.vector = vector;
        e.in = regs;
        // Kept as index plus one, so 0 means not traced. An index survives if the vector grows
        // during the handler, where the reference e would not.
        traced = pc.events.size();
    }
    switch (vector) {
    case 0x10:
        pc_int10(regs);
        break;
    case 0x15:
        pc_int15(regs);
        break;
    case 0x2F:
        pc_int2f(regs);
        break;
    // An unhandled vector leaves regs as they were and still returns 0.
    default:
        break;
    }
    if (traced != 0)
        pc.events[traced - 1].out = regs;
    return 0;
}

std::uint32_t dos_transfer_area() { return pc_transfer_area; }

void dos_read_conventional(std::uint32_t linear, void* destination, std::size_t length)
{
    pc_read(linear, destination, length);
}

void dos_write_conventional(std::uint32_t linear, const void* source, std::size_t length)
{
    note_write(pc_event_kind::write_conventional, linear, length);
    pc_write(linear, source, length);
}

void dos_write_conventional32(std::uint32_t linear, const void* source, std::size_t units)
{
    // units counts 32-bit words, so 3 units are traced and written as 12 bytes.
    note_write(pc_event_kind::write_conventional32, linear, units * 4);
    pc_write(linear, source, units * 4);
}

std::uint8_t dos_inportb(std::uint16_t port)
{
    const std::uint8_t v = pc_port_in(port);
    if (pc.tracing) {
        pc_event& e = note(pc_event_kind::port_in);
        e.port = port;
        e.value = v;
    }
    return v;
}

void dos_outportb(std::uint16_t port, std::uint8_t value)
{
    // Noted before the write, so window_a in the event is the position in force before the port
    // changes anything.
    if (pc.tracing) {
        pc_event& e = note(pc_event_kind::port_out);
        e.port = port;
        e.value = value;
    }
    pc_port_out(port, value);
}

bool dos_env_exists(const char* name)
{
    for (const std::string& variable : pc.profile.environment)
        if (variable == name)
            return true;
    return false;
}

bool dos_eflags_id_flips()
{
    if (!pc.profile.cpuid)
        return false;
    pc.eflags_id = !pc.eflags_id;
    return true;
}

void dos_cpuid(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx, std::uint32_t& edx)
{
    eax = ebx = ecx = edx = 0;
    if (leaf == 0) {
        // The highest leaf, then the vendor text in EBX, EDX, ECX.
        const char vendor[13] = "TributePCSim";
        eax = 1;
        // Split as EBX Trib, EDX uteP, ECX CSim; the thirteenth byte is only the terminator.
        std::memcpy(&ebx, vendor, 4);
        std::memcpy(&edx, vendor + 4, 4);
        std::memcpy(&ecx, vendor + 8, 4);
    } else if (leaf == 1) {
        eax = pc.profile.cpu_signature;
        edx = pc.profile.cpu_features;
    }
}
