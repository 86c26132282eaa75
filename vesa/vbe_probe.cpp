// vbe_probe.cpp -- the controller probe: VbeInfoBlock, the controller's texts on the heap, the mode table.
#include <cstring>

#include "vbe.h"

std::uint8_t vbe_controller_block[vib_size];
std::uint8_t vbe_mode_info_block[mib_size];

namespace {

// Conventional memory is read in pieces of this size when measuring strings and mode lists.
constexpr std::uint32_t read_piece = 64;

// A new heap copy of a fixed text; null when the heap has no room.
char* new_text(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* p = static_cast<char*>(dos_alloc(size));
    if (p != nullptr)
        std::memcpy(p, text, size);
    return p;
}

// Releases what an earlier probe left in vid_info, so that resetting the record loses no block.
void release_probe_blocks()
{
    dos_free(vid_info.oem_string);
    dos_free(vid_info.vendor_name);
    dos_free(vid_info.product_name);
    dos_free(vid_info.product_revision);
    dos_free(vid_info.modes);
}

// The real-mode pointer stored at an offset of the controller block, as a linear address.
std::uint32_t block_pointer(std::size_t at)
{
    return vbe_real_to_linear(vbe_load_le16(vbe_controller_block + at + 2), vbe_load_le16(vbe_controller_block + at));
}

// Copies a pointer's string, or gives null when it is 0:0 or the copy fails.
char* copy_pointed_string(std::size_t at)
{
    return vbe_copy_real_string(vbe_load_le16(vbe_controller_block + at + 2), vbe_load_le16(vbe_controller_block + at));
}

// Words of the mode list before its FFFFh end. The list never reaches past conventional memory,
// and a count that does not fit the table's 16-bit count stops there.
std::uint16_t count_modes(std::uint32_t list)
{
    std::uint32_t count = 0;
    std::uint32_t at = list;
    std::uint8_t piece[read_piece];
    while (at + 2 <= dos_conventional_end) {
        std::uint32_t length = dos_conventional_end - at;
        if (length > read_piece)
            length = read_piece;
        length &= ~std::uint32_t(1);
        dos_read_conventional(at, piece, length);
        for (std::uint32_t i = 0; i < length; i += 2) {
            if (vbe_load_le16(piece + i) == 0xFFFF || ++count == 0xFFFF)
                return std::uint16_t(count);
        }
        at += length;
    }
    return std::uint16_t(count);
}

}  // namespace

void vbe_point_at_transfer_area(dos_regs& r)
{
    const std::uint32_t area = dos_transfer_area();
    r.es = std::uint16_t(area >> 4);
    r.edi = area & 0xF;
}

std::uint32_t vbe_real_to_linear(std::uint16_t segment, std::uint16_t offset)
{
    if (segment == 0 && offset == 0)
        return 0;
    return std::uint32_t(segment) * 16 + offset;
}

char* vbe_copy_real_string(std::uint16_t segment, std::uint16_t offset)
{
    const std::uint32_t start = vbe_real_to_linear(segment, offset);
    if (start == 0 || start >= dos_conventional_end)
        return nullptr;
    // Measure up to the zero, but never past the end of conventional memory.
    std::uint32_t length = 0;
    bool terminated = false;
    std::uint8_t piece[read_piece];
    while (!terminated && start + length < dos_conventional_end) {
        std::uint32_t n = dos_conventional_end - (start + length);
        if (n > read_piece)
            n = read_piece;
        dos_read_conventional(start + length, piece, n);
        const void* zero = std::memchr(piece, 0, n);
        if (zero != nullptr) {
            length += std::uint32_t(static_cast<const std::uint8_t*>(zero) - piece);
            terminated = true;
        } else {
            length += n;
        }
    }
    char* copy = static_cast<char*>(dos_alloc(std::size_t(length) + 1));
    if (copy == nullptr)
        return nullptr;
    dos_read_conventional(start, copy, length);
    copy[length] = '\0';
    return copy;
}

int vbe_get_mode_info(std::uint16_t mode, std::uint8_t* destination)
{
    const std::uint8_t zeros[mib_size] = {};
    dos_write_conventional(dos_transfer_area(), zeros, mib_size);
    dos_regs r{};
    r.eax = 0x4F01;
    r.ecx = mode;
    vbe_point_at_transfer_area(r);
    dos_real_int(0x10, r);
    if (!vbe_succeeded(r))
        return 1;
    dos_read_conventional(dos_transfer_area(), destination, mib_size);
    return 0;
}

int vid_detect()
{
    release_probe_blocks();
    std::memset(&vid_info, 0, sizeof vid_info);

    std::uint8_t request[vib_size] = {'V', 'B', 'E', '2'};
    dos_write_conventional(dos_transfer_area(), request, vib_size);
    dos_regs r{};
    r.eax = 0x4F00;
    vbe_point_at_transfer_area(r);
    dos_real_int(0x10, r);
    if (!vbe_succeeded(r))
        return vid_detect_call_failed;

    dos_read_conventional(dos_transfer_area(), vbe_controller_block, vib_size);
    const char* vesa = "VESA";
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = vbe_controller_block[vib_signature + i];
        // Letters in either case: ASCII upper and lower case differ in bit 5 alone.
        if ((c | 0x20) != (std::uint8_t(vesa[i]) | 0x20))
            return vid_detect_bad_signature;
    }

    std::memcpy(vid_info.signature, vbe_controller_block + vib_signature, 4);
    vid_info.signature[4] = '\0';
    vid_info.version = std::uint8_t(vbe_controller_block[vib_version_minor] + 10 * vbe_controller_block[vib_version_major]);
    vid_info.memory_kb = std::uint32_t(vbe_load_le16(vbe_controller_block + vib_total_memory)) << 6;

    // Every text and mode number is read before the first 4F01h call reuses the transfer area,
    // where some controllers keep them.
    vid_info.oem_string = copy_pointed_string(vib_oem_string);
    if (vid_info.oem_string == nullptr)
        vid_info.oem_string = new_text("");
    if (vid_info.version >= 20) {
        vid_info.vendor_name = copy_pointed_string(vib_vendor_name);
        vid_info.product_name = copy_pointed_string(vib_product_name);
        vid_info.product_revision = copy_pointed_string(vib_product_revision);
    }
    if (vid_info.vendor_name == nullptr)
        vid_info.vendor_name = new_text("N/A");
    if (vid_info.product_name == nullptr)
        vid_info.product_name = new_text("N/A");
    if (vid_info.product_revision == nullptr)
        vid_info.product_revision = new_text("N/A");

    const std::uint32_t list = block_pointer(vib_mode_list);
    if (list == 0)
        return vid_detect_found;
    vid_info.mode_count = count_modes(list);
    // An empty list still gets a table, of no rows: the block has one spare byte so it is never of size 0.
    vid_info.modes = static_cast<vid_mode_entry*>(dos_alloc(sizeof(vid_mode_entry) * vid_info.mode_count + 1));
    if (vid_info.modes == nullptr)
        return vid_detect_no_memory;
    for (std::uint16_t i = 0; i < vid_info.mode_count; ++i) {
        std::uint8_t word[2];
        dos_read_conventional(list + 2u * i, word, 2);
        vid_info.modes[i] = vid_mode_entry{vbe_load_le16(word), 0, 0, 0};
    }

    for (std::uint16_t i = 0; i < vid_info.mode_count; ++i) {
        vid_mode_entry& row = vid_info.modes[i];
        // A failed call leaves vbe_mode_info_block as it was: the row takes what it last held.
        vbe_get_mode_info(row.mode, vbe_mode_info_block);
        row.width = std::int16_t(vbe_load_le16(vbe_mode_info_block + mib_x_resolution));
        row.height = std::int16_t(vbe_load_le16(vbe_mode_info_block + mib_y_resolution));
        row.bpp = vbe_mode_info_block[mib_bits_per_pixel];
        // A 16-bit mode with reserved bits is the 5:5:5 layout: it is listed as 15.
        if (row.bpp == 16)
            row.bpp = std::int16_t(16 - vbe_mode_info_block[mib_rsvd_mask_size]);
    }
    return vid_detect_found;
}

std::uint16_t vbe_find_mode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp)
{
    std::uint16_t wanted = bpp & 0xFF;
    if (wanted == 32)
        wanted = 24;
    if (vid_info.modes == nullptr)
        return 0xFFFF;
    for (std::uint16_t i = 0; i < vid_info.mode_count; ++i) {
        const vid_mode_entry& row = vid_info.modes[i];
        std::uint16_t row_bpp = std::uint16_t(row.bpp);
        if (row_bpp == 32)
            row_bpp = 24;
        if (std::uint16_t(row.width) == width && std::uint16_t(row.height) == height && row_bpp == wanted)
            return row.mode;
    }
    return 0xFFFF;
}
