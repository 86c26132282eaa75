// dos_descriptor.cpp -- descriptor slots: the processor's 8-byte layout written field by field.
#include "dos_descriptor.h"

namespace {

// Descriptor bytes: limit 0..15 at 0, base 0..23 at 2, access at 5, flags and limit 16..19 at 6,
// base 24..31 at 7.
constexpr std::uint8_t access_data = 0x92;   // present, ring 0, writable data
// Both flags belong to byte 6: granularity makes the limit count 4 KB units, big makes the segment
// 32-bit.
constexpr std::uint8_t flag_granularity = 0x80;
constexpr std::uint8_t flag_big = 0x40;
constexpr std::uint8_t access_present = 0x80;

// Finds the entry of an allocated slot; nullptr covers selectors outside the table and free slots
// alike, and the set and free functions turn it into 1.
std::uint8_t* slot(dos_descriptor_table& table, std::uint16_t selector)
{
    // The requested privilege bits of a selector do not name a different slot.
    const std::uint16_t index = std::uint16_t(selector & ~7u);
    // The lower bound is tested first because the subtraction below would otherwise go negative
    // and wrap. Bit 2 of a selector means the local table, while these slots are in the GDT.
    if (index < table.first_selector || (selector & 4) != 0)
        return nullptr;
    const unsigned n = unsigned(index - table.first_selector) / 8;
    if (n >= table.count)
        return nullptr;
    std::uint8_t* d = table.entries + 8 * n;
    // The present bit doubles as the mark of an allocated slot.
    return (d[5] & access_present) != 0 ? d : nullptr;
}

}  // namespace

std::uint32_t dos_descriptor_base(const std::uint8_t* d)
{
    return std::uint32_t(d[2]) | std::uint32_t(d[3]) << 8 | std::uint32_t(d[4]) << 16 | std::uint32_t(d[7]) << 24;
}

std::uint32_t dos_descriptor_limit(const std::uint8_t* d)
{
    // The 20-bit limit is split: 16 bits in bytes 0 and 1, the top four in the low half of byte 6,
    // beside the flags.
    const std::uint32_t raw = std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[6] & 0x0F) << 16;
    // With 4 KB units the low 12 bits count as ones, so a raw limit of 0x1FF means 0x1FFFFF.
    return (d[6] & flag_granularity) != 0 ? raw << 12 | 0xFFF : raw;
}

int dos_table_alloc(dos_descriptor_table& table, std::uint16_t& selector)
{
    for (unsigned n = 0; n < table.count; ++n) {
        std::uint8_t* d = table.entries + 8 * n;
        if ((d[5] & access_present) != 0)
            continue;
        for (int i = 0; i < 8; ++i)
            d[i] = 0;
        // Setting the present bit here is what makes later allocations skip this slot.
        d[5] = access_data;
        d[6] = flag_big;
        selector = std::uint16_t(table.first_selector + 8 * n);
        return 0;
    }
    return 1;
}

int dos_table_set_base(dos_descriptor_table& table, std::uint16_t selector, std::uint32_t base)
{
    std::uint8_t* d = slot(table, selector);
    if (d == nullptr)
        return 1;
    // The base is scattered over bytes 2 to 4 and 7; access byte and limit stay as they were.
    d[2] = std::uint8_t(base);
    d[3] = std::uint8_t(base >> 8);
    d[4] = std::uint8_t(base >> 16);
    d[7] = std::uint8_t(base >> 24);
    return 0;
}

int dos_table_set_limit(dos_descriptor_table& table, std::uint16_t selector, std::uint32_t limit)
{
    std::uint8_t* d = slot(table, selector);
    if (d == nullptr)
        return 1;
    std::uint32_t raw = limit;
    std::uint8_t granularity = 0;
    if (limit > 0xFFFFF) {
        // Checked before anything is written, so a refused limit leaves the descriptor unchanged.
        // 0x1FFFFF passes and is stored as 0x1FF with granularity; 0x200000 is refused.
        if ((limit & 0xFFF) != 0xFFF)
            return 2;
        raw = limit >> 12;
        granularity = flag_granularity;
    }
    d[0] = std::uint8_t(raw);
    d[1] = std::uint8_t(raw >> 8);
    // The whole byte is rewritten, so a small limit also clears the granularity left by an earlier
    // large one.
    d[6] = std::uint8_t(flag_big | granularity | (raw >> 16 & 0x0F));
    return 0;
}

int dos_table_free(dos_descriptor_table& table, std::uint16_t selector)
{
    std::uint8_t* d = slot(table, selector);
    if (d == nullptr)
        return 1;
    // Zeroing clears the present bit, which returns the slot to dos_table_alloc and makes a second
    // free of it return 1.
    for (int i = 0; i < 8; ++i)
        d[i] = 0;
    return 0;
}
