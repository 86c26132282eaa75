// pc_dpmi.cpp -- the DPMI host's descriptors and physical mappings, and copies through a descriptor.
#include "pc_bus.h"
#include "pc_clock.h"
#include "pc_state.h"

namespace {

constexpr std::uint16_t first_index = 16;    // LDT selectors below are the host's own
constexpr std::uint32_t page = 4096;

// The descriptor a selector names, or null when it is not one the host handed out.
pc_descriptor* descriptor_of(std::uint16_t selector)
{
    if ((selector & 7) != 7 || (selector >> 3) < first_index)
        return nullptr;
    const std::size_t i = (selector >> 3) - first_index;
    if (i >= pc.descriptors.size() || !pc.descriptors[i].used)
        return nullptr;
    return &pc.descriptors[i];
}

// Writes at a linear address above conventional memory: through a mapping to physical memory, and
// from there to the linear frame buffer's aperture when it lies there.
void write_linear(std::uint32_t linear, const std::uint8_t* source, std::size_t length)
{
    if (linear < pc_memory_size && length <= pc_memory_size - linear) {
        pc_write(linear, source, length);
        return;
    }
    for (const pc_mapping& m : pc.mappings) {
        if (linear < m.linear || linear - m.linear >= m.size || length > m.size - (linear - m.linear))
            continue;
        const std::uint64_t physical = std::uint64_t(m.physical) + (linear - m.linear);
        const std::uint64_t aperture = pc.profile.lfb_base;
        if (aperture != 0 && physical >= aperture && physical - aperture < pc.video.size()) {
            pc_write_video(std::uint32_t(physical - aperture), source, length);
            return;
        }
        break;
    }
    ++pc.faults.unmapped_writes;
}

}  // namespace

int dos_map_physical(std::uint32_t physical, std::uint32_t size, std::uint32_t& linear)
{
    // 0800h maps memory above 1 MB only.
    if (pc.profile.mapping_fails || physical < pc_memory_size || size == 0)
        return 1;
    const std::uint32_t in_page = physical & (page - 1);
    linear = pc.next_linear + in_page;
    pc.mappings.push_back({linear, physical, size});
    pc.next_linear += (size + in_page + page - 1) / page * page + page;
    return 0;
}

int dos_alloc_descriptor(std::uint16_t& selector)
{
    for (std::size_t i = 0; i < pc.descriptors.size(); ++i)
        if (!pc.descriptors[i].used) {
            pc.descriptors[i] = {true, 0, 0};
            selector = std::uint16_t((i + first_index) << 3 | 7);
            return 0;
        }
    return 1;
}

int dos_set_segment_base(std::uint16_t selector, std::uint32_t linear)
{
    pc_descriptor* d = descriptor_of(selector);
    if (d == nullptr)
        return 1;
    d->base = linear;
    return 0;
}

int dos_set_segment_limit(std::uint16_t selector, std::uint32_t limit)
{
    pc_descriptor* d = descriptor_of(selector);
    if (d == nullptr)
        return 1;
    d->limit = limit;
    return 0;
}

int dos_free_descriptor(std::uint16_t selector)
{
    pc_descriptor* d = descriptor_of(selector);
    if (d == nullptr) {
        ++pc.faults.bad_frees;
        return 1;
    }
    *d = {false, 0, 0};
    return 0;
}

void dos_copy_to_segment(std::uint16_t selector, std::uint32_t offset, const void* source, std::size_t length)
{
    pc_sync();
    if (pc.tracing) {
        pc_event e{};
        e.kind = pc_event_kind::copy_to_segment;
        e.time_ns = pc_now();
        e.port = selector;
        e.address = offset;
        e.length = std::uint32_t(length);
        pc.events.push_back(e);
    }
    if (length == 0)
        return;
    const pc_descriptor* d = descriptor_of(selector);
    // Past the limit, or through a descriptor that is not there, the host would raise a fault.
    if (d == nullptr || offset > d->limit || length - 1 > d->limit - offset) {
        ++pc.faults.segment_overruns;
        return;
    }
    write_linear(d->base + offset, static_cast<const std::uint8_t*>(source), length);
}
