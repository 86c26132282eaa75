// pc_vga.cpp -- the VGA ports: input status 1 from the beam, and the DAC with its index state machine.
#include "pc_bus.h"
#include "pc_clock.h"
#include "pc_state.h"

namespace {

// Reads of 3DAh. A poll that would see what the last one saw sleeps until the next edge and reports
// what that edge brought, so a waiting program does not spin: virtual time jumps to the edge, real
// time sleeps through horizontal blanking to the next vertical edge.
std::uint8_t read_status()
{
    const pc_timing& t = pc.display.timing;
    const std::uint64_t now = pc_now();
    std::uint8_t v = pc_status_at(t, now);
    if (v == pc.last_status) {
        const std::uint64_t edge = pc_next_status_edge(t, now, pc.clock == pc_clock_kind::real_time);
        pc_sleep_until(edge);
        v = pc_status_at(t, edge);
    }
    pc.last_status = v;
    ++pc.status_reads;
    return v;
}

std::uint8_t read_dac()
{
    const std::uint8_t v = pc.dac[pc.dac_read_index][pc.dac_component];
    if (++pc.dac_component == 3) {
        pc.dac_component = 0;
        ++pc.dac_read_index;
    }
    return v;
}

void write_dac(std::uint8_t value)
{
    // Only the low 6 bits of a component are kept: 7Fh reads back 3Fh, C0h 00h, FFh 3Fh.
    pc.dac_latch[pc.dac_component] = value & 0x3F;
    if (++pc.dac_component < 3)
        return;
    pc.dac_component = 0;
    pc.dac[pc.dac_write_index] = pc.dac_latch;
    pc.dirty = true;
    pc_record_dac_write(pc.recorder, pc_now(), pc.dac_write_index, pc.dac_latch);
    ++pc.dac_write_index;
}

}  // namespace

std::uint8_t pc_port_in(std::uint16_t port)
{
    std::uint8_t v = 0xFF;
    switch (port) {
    case 0x3DA:
        v = read_status();
        break;
    case 0x3C9:
        v = read_dac();
        break;
    case 0x3C7:
        v = pc.dac_reading ? 0x03 : 0x00;
        break;
    case 0x3C8:
        v = pc.dac_write_index;
        break;
    default:
        break;
    }
    pc_spend(pc_port_cost_ns);
    return v;
}

void pc_port_out(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x3C7:
        // One address register serves both directions: reading from n leaves writing at n + 1.
        pc.dac_read_index = value;
        pc.dac_write_index = std::uint8_t(value + 1);
        pc.dac_component = 0;
        pc.dac_reading = true;
        break;
    case 0x3C8:
        pc.dac_write_index = value;
        pc.dac_read_index = std::uint8_t(value - 1);
        pc.dac_component = 0;
        pc.dac_reading = false;
        break;
    case 0x3C9:
        write_dac(value);
        break;
    default:
        break;
    }
    pc_spend(pc_port_cost_ns);
}
