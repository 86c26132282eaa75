// pc_vbe.cpp -- the controller's VBE functions: 4F00h controller information, 4F01h mode information,
// 4F02h mode set (linear buffer, CRTC timings), 4F03h current mode, 4F05h window position.
#include <cstring>

#include "pc_bios.h"
#include "pc_bus.h"
#include "pc_clock.h"

namespace {

// AL 4Fh marks the function as supported and AH carries the result: 00h for success here, 01h for
// failure in the constant below.
constexpr std::uint16_t vbe_ok = 0x004F;
constexpr std::uint16_t vbe_failed = 0x014F;
// 34 is where the last of the three text pointers ends: they start at 22 and take 4 bytes each.
constexpr std::uint32_t vib_reserved = 34;   // where a controller may keep its own tables in the block
// Mode numbers without the flag bits of 4F02h (15 keep memory, 14 linear, 11 CRTC timings); S3's own
// modes use bit 9.
constexpr std::uint16_t mode_number_bits = 0x37FF;

// Only AX carries the result; the upper half of EAX stays as the caller left it.
void set_ax(dos_regs& r, std::uint16_t ax) { r.eax = (r.eax & 0xFFFF0000u) | ax; }
// The register with its low 16 bits replaced (the block is packed: its fields take no references).
std::uint32_t with_low16(std::uint32_t reg, std::uint16_t v) { return (reg & 0xFFFF0000u) | v; }

// Real-mode address of ES:DI; the upper half of EDI is dropped. ES 2000h with DI 0100h gives
// 20100h.
std::uint32_t buffer_of(const dos_regs& r) { return std::uint32_t(r.es) * 16 + (r.edi & 0xFFFF); }

// Low byte first, whatever the host's own order. Bits above 15 are dropped, which put32 relies on
// when it passes the whole value for its lower half.
void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
// A far pointer lies in memory with its offset first: C000:0123 is stored as 23 01 00 C0.
void put_pointer(std::uint8_t* p, std::uint16_t segment, std::uint16_t offset)
{
    put16(p, offset);
    put16(p + 2, segment);
}

// The order is shared: i also indexes pc.rom_texts and the segment and offset arrays of
// controller_info, and place_tables_in_block stores text i at pointers[i + 1]. Null means the
// profile has no such text.
const char* profile_text(int i)
{
    const char* const texts[4] = {pc.profile.oem, pc.profile.vendor, pc.profile.product, pc.profile.revision};
    return texts[i];
}

// mode_info and set_mode both ask here, so a linear buffer that is not advertised is refused at
// the mode set too.
bool has_linear_buffer() { return pc.profile.version >= 0x0200 && pc.profile.lfb_base != 0; }

// Text counts a character and an attribute byte per column, 80 columns giving 160. Planar modes
// hold one bit per pixel in each plane, so 800 pixels take 100 bytes.
std::uint32_t bytes_per_line(const pc_mode& m)
{
    if (m.memory_model == pc_model_text)
        return m.width * 2u;
    if (m.memory_model == pc_model_planar)
        return m.width / 8u;
    return m.width * pc_mode_bytes_per_pixel(m);
}

// Planar modes count as not graphical here, like text: they get no linear buffer, and set_mode
// gives them the VGA's timing.
bool is_graphics(const pc_mode& m) { return m.memory_model == pc_model_packed || m.memory_model == pc_model_direct; }

// The controller's tables placed in the caller's block: the mode list, then the four texts.
void place_tables_in_block(std::uint8_t* block, const dos_regs& r, std::uint16_t pointers[5])
{
    // at counts from the start of the block, so adding DI turns it into an offset within ES. With
    // three modes the list takes bytes 34 to 39, its end mark 40 and 41, and the first text starts
    // at 42.
    std::uint32_t at = vib_reserved;
    pointers[0] = std::uint16_t((r.edi & 0xFFFF) + at);
    for (const pc_mode& m : pc.profile.modes) {
        put16(block + at, m.number);
        at += 2;
    }
    put16(block + at, 0xFFFF);
    at += 2;
    for (int i = 0; i < 4; ++i) {
        // Zero stands for an absent text; controller_info turns it into the null pointer
        // 0000:0000.
        pointers[i + 1] = 0;
        const char* text = profile_text(i);
        if (text == nullptr)
            continue;
        pointers[i + 1] = std::uint16_t((r.edi & 0xFFFF) + at);
        const std::size_t n = std::strlen(text) + 1;
        std::memcpy(block + at, text, n);
        at += std::uint32_t(n);
    }
}

// The buffer is input as well as output: its first four bytes are read for the request before the
// answer replaces them. A failure returns before anything is written to it.
void controller_info(dos_regs& r)
{
    if (pc.profile.info_fails) {
        set_ax(r, vbe_failed);
        return;
    }
    const std::uint32_t buffer = buffer_of(r);
    std::uint8_t block[512];
    pc_read(buffer, block, sizeof block);
    // "VBE2" in the buffer asks a 2.0 controller for the 512-byte block; otherwise it answers in 256.
    const bool wants_vbe2 = std::memcmp(block, "VBE2", 4) == 0;
    const bool full = wants_vbe2 && pc.profile.version >= 0x0200;
    // A program that did not ask for the 2.0 block may have set aside only 256 bytes, so no more
    // than size bytes are cleared and written back.
    const std::size_t size = full ? 512 : 256;
    std::memset(block, 0, size);
    std::memcpy(block, pc.profile.signature, 4);
    put16(block + 4, pc.profile.version);
    put16(block + 18, pc.profile.memory_64k);
    put16(block + 20, 0x0100);   // OEM software revision

    // Pointers: OEM, vendor, product, revision as segment:offset, mode list.
    std::uint16_t segment[4] = {}, offset[4] = {};
    // The ROM is the default place for the list and the texts; the branches below replace these
    // pointers where the profile keeps its tables elsewhere.
    std::uint16_t list_segment = pc_rom_segment, list_offset = std::uint16_t(pc_rom_mode_list);
    for (int i = 0; i < 4; ++i)
        if (profile_text(i) != nullptr) {
            segment[i] = pc_rom_segment;
            offset[i] = pc.rom_texts[std::size_t(i)];
        }
    if (pc.profile.table_place == pc_table_place::info_block) {
        std::uint16_t placed[5];
        place_tables_in_block(block, r, placed);
        list_segment = r.es;
        list_offset = placed[0];
        for (int i = 0; i < 4; ++i) {
            segment[i] = placed[i + 1] != 0 ? r.es : 0;
            offset[i] = placed[i + 1];
        }
    } else if (pc.profile.table_place == pc_table_place::top_of_memory) {
        // The linear address is split so that the offset stays below 16: 9FC05h would become
        // 9FC0:0005.
        list_segment = std::uint16_t(pc_top_mode_list >> 4);
        list_offset = std::uint16_t(pc_top_mode_list & 0xF);
        segment[0] = std::uint16_t(pc_top_oem_string >> 4);
        offset[0] = std::uint16_t(pc_top_oem_string & 0xF);
        // The vendor pointer comes to FFFF0h + 10h = 100000h, the product pointer to F0000h +
        // FFFFh = FFFFFh, one byte below it. The revision pointer keeps its value from above.
        segment[1] = 0xFFFF;   // FFFF:0010 is the first byte past conventional memory
        offset[1] = 0x0010;
        segment[2] = 0xF000;   // the last byte of conventional memory, not a zero
        offset[2] = 0xFFFF;
    }
    put_pointer(block + 6, segment[0], offset[0]);
    // Left out, the pointer stays 0000:0000 from the clearing above.
    if (!pc.profile.list_null)
        put_pointer(block + 14, list_segment, list_offset);
    // The loop starts at 1 because the OEM pointer already went to offset 6; the other three go to
    // 22, 26 and 30.
    if (full || pc.profile.stale_pointers)
        for (int i = 1; i < 4; ++i)
            put_pointer(block + 22 + 4 * (i - 1), segment[i], offset[i]);
    pc_write(buffer, block, size);
    set_ax(r, vbe_ok);
}

void mode_info(dos_regs& r)
{
    // Flag bits may come along with the number: 4101h asks about mode 101h.
    const std::uint16_t number = std::uint16_t(r.ecx) & mode_number_bits;
    const pc_mode* m = pc_profile_mode(pc.profile, number);
    if (m == nullptr || (pc.profile.mode_info_fails_for != 0 && pc.profile.mode_info_fails_for == number)) {
        set_ax(r, vbe_failed);
        return;
    }
    std::uint8_t b[256] = {};
    const bool linear = has_linear_buffer() && is_graphics(*m);
    std::uint16_t attributes = 0x0001 | 0x0002 | 0x0008;   // supported, optional fields, colour
    // Bit 4 marks a graphics mode. Planar modes get it as well, although is_graphics leaves them
    // out.
    if (m->memory_model != pc_model_text)
        attributes |= 0x0010;
    // Bit 7 and the address at offset 40 depend on the same flag, so a program never sees one
    // without the other.
    if (linear)
        attributes |= 0x0080;
    put16(b + 0, attributes);
    b[2] = 0x07;                                       // window A: relocatable, readable, writable
    b[3] = pc.profile.window_b_usable ? 0x07 : 0x00;
    put16(b + 4, pc.profile.granularity_kb);
    put16(b + 6, pc.profile.window_kb);
    put16(b + 8, 0xA000);
    put16(b + 10, pc.profile.window_b_usable ? 0xA000 : 0);
    const std::uint32_t line = bytes_per_line(*m);
    put16(b + 16, line);
    put16(b + 18, m->width);
    put16(b + 20, m->height);
    b[22] = 8;
    b[23] = 16;
    b[24] = m->memory_model == pc_model_planar ? 4 : 1;
    b[25] = m->bpp;
    b[26] = 1;
    b[27] = m->memory_model;
    const std::uint32_t frame = line * (m->memory_model == pc_model_text ? 1u : m->height);
    // A frame of zero bytes must not reach the division.
    const std::uint32_t pages = frame == 0 ? 0 : std::uint32_t(pc.video.size()) / frame;
    // The field counts the pages after the first: 4 MiB holds 13 frames of 640 x 480 at 8 bits
    // (307200 bytes each), so it reads 12. Memory too small for one frame gives 0 instead of
    // wrapping round.
    b[29] = std::uint8_t(pages > 0 ? pages - 1 : 0);
    b[30] = 1;
    const std::uint8_t masks[8] = {m->red_size,  m->red_position,  m->green_size, m->green_position,
                                   m->blue_size, m->blue_position, m->rsvd_size,  m->rsvd_position};
    std::memcpy(b + 31, masks, sizeof masks);
    if (linear)
        put32(b + 40, pc.profile.lfb_base);
    if (pc.profile.version >= 0x0300) {
        // The 3.0 fields describe the linear layout separately; here it has the same line length,
        // page count and colour masks as the windowed one.
        put16(b + 50, line);
        b[52] = b[29];
        b[53] = b[29];
        std::memcpy(b + 54, b + 31, 8);
        put32(b + 62, 135000000);   // maximum pixel clock
    }
    pc_write(buffer_of(r), b, sizeof b);
    set_ax(r, vbe_ok);
}

// Timings from the CRTC block at ES:DI, or false when they describe no usable frame.
bool crtc_timing(const dos_regs& r, const pc_mode& m, pc_timing& t)
{
    // The horizontal sync positions, the flags at 12 and the refresh rate at 17 are read but not
    // used for the timing.
    std::uint8_t block[19];
    pc_read(buffer_of(r), block, sizeof block);
    // The raw block is kept before it is checked, so a trace also shows timings that are refused.
    if (pc.tracing && !pc.events.empty())
        std::memcpy(pc.events.back().crtc.data(), block, sizeof block);
    auto u16 = [&](int at) { return std::uint32_t(block[at] | block[at + 1] << 8); };
    // Each byte is widened before its shift; as a plain int, a top byte of 80h or more would run
    // into the sign bit.
    const std::uint32_t clock = std::uint32_t(block[13]) | std::uint32_t(block[14]) << 8 |
                                std::uint32_t(block[15]) << 16 | std::uint32_t(block[16]) << 24;
    const std::uint32_t htotal = u16(0), vtotal = u16(6), vsync_start = u16(8), vsync_end = u16(10);
    // The clock and the totals are divisors in pc_timing.cpp and must not be zero. Both directions
    // need some blanking, and the retrace must be at least one line long and lie between the
    // visible lines and the frame's end. For 640 x 480, totals of 800 x 525 with sync from 490 to
    // 492 pass.
    if (clock == 0 || htotal <= m.width || vtotal <= m.height || vsync_start < m.height || vsync_end <= vsync_start ||
        vsync_end > vtotal)
        return false;
    t = pc_timing_from_crtc(m.width, m.height, htotal, vtotal, vsync_start, vsync_end, clock, 0);
    return true;
}

// Table modes are built in a local pc_display and handed to pc_set_display only after the last
// check, so a refused request leaves the display as it was.
void set_mode(dos_regs& r)
{
    const std::uint16_t bx = std::uint16_t(r.ebx);
    const std::uint16_t number = bx & mode_number_bits;
    const bool linear = (bx & 0x4000) != 0;
    const bool crtc = (bx & 0x0800) != 0;
    // Bit 15 asks to keep the memory, so clearing is the default.
    const bool clear = (bx & 0x8000) == 0;
    if (pc.profile.set_mode_fails) {
        set_ax(r, vbe_failed);
        return;
    }
    if (number < 0x100 && !linear) {
        // VGA modes through the VBE call: the BIOS mode set.
        if (number != 0x03 && number != 0x13) {
            set_ax(r, vbe_failed);
            return;
        }
        dos_regs vga{};
        // AH stays 0, the BIOS mode set, and bit 7 of AL asks it to keep the memory: mode 13h
        // becomes 93h.
        vga.eax = number | (clear ? 0 : 0x80);
        pc_int10(vga);
        // Stored after the BIOS call, so nothing that call puts in pc.display can replace it.
        pc.display.vbe_mode = number;
        set_ax(r, vbe_ok);
        return;
    }
    const pc_mode* m = pc_profile_mode(pc.profile, number);
    if (m == nullptr || (linear && (!has_linear_buffer() || !is_graphics(*m)))) {
        set_ax(r, vbe_failed);
        return;
    }
    const std::uint32_t line = bytes_per_line(*m);
    // The product is formed in 64 bits so that it cannot wrap. 1024 x 768 at 8 bits needs 786432
    // bytes and is refused with 512 KiB.
    if (std::uint64_t(line) * m->height > pc.video.size()) {
        set_ax(r, vbe_failed);
        return;
    }
    pc_display d{};
    d.graphics = is_graphics(*m);
    d.width = m->width;
    d.height = m->height;
    d.bpp = m->bpp;
    d.bytes_per_line = line;
    d.bios_mode = std::uint8_t(number);
    // Function 4F03h returns this value, so the linear flag is kept: mode 101h set with it reads
    // back as 4101h.
    d.vbe_mode = std::uint16_t(number | (linear ? 0x4000 : 0));
    d.linear = linear;
    // Without timings the mode runs at the controller's own rate; text and planar modes keep the VGA's.
    if (!d.graphics)
        d.timing = pc_vga_timing(0);
    else
        d.timing = pc_timing_for(m->width, m->height, pc.profile.refresh_hz, 0);
    // Bit 11 is honoured by VBE 3.0 controllers only; older ones ignore it.
    if (crtc && pc.profile.version >= 0x0300 && pc.profile.accepts_crtc && !crtc_timing(r, *m, d.timing)) {
        set_ax(r, vbe_failed);
        return;
    }
    pc_set_display(d, clear);
    set_ax(r, vbe_ok);
}

// BL picks the window, 0 for A and 1 for B; BH 0 moves it and BH 1 reads its position into DX.
void window_control(dos_regs& r)
{
    const std::uint8_t bh = std::uint8_t(r.ebx >> 8);
    const std::uint8_t bl = std::uint8_t(r.ebx);
    if (bl > 1 || (bl == 1 && !pc.profile.window_b_usable) || bh > 1) {
        set_ax(r, vbe_failed);
        return;
    }
    std::uint32_t& window = bl == 0 ? pc.window_a : pc.window_b;
    if (bh == 1) {
        r.edx = with_low16(r.edx, std::uint16_t(window));
        set_ax(r, vbe_ok);
        return;
    }
    const std::uint32_t position = r.edx & 0xFFFF;
    // The position counts in granularity units and the window must start inside video memory: with
    // 64 KB units and 1 MiB, 15 is accepted and 16 refused.
    if (std::uint64_t(position) * pc.profile.granularity_kb * 1024 >= pc.video.size()) {
        set_ax(r, vbe_failed);
        return;
    }
    window = position;
    set_ax(r, vbe_ok);
}

}  // namespace

// Only AL selects the function; AH is not looked at. Every path sets AX, so the caller always
// finds a result there.
void pc_vbe(dos_regs& r)
{
    switch (std::uint8_t(r.eax)) {
    case 0x00:
        controller_info(r);
        break;
    case 0x01:
        mode_info(r);
        break;
    case 0x02:
        set_mode(r);
        break;
    case 0x03:
        // A vbe_mode of 0 means no VBE number is recorded, and the BIOS mode is reported instead.
        r.ebx = with_low16(r.ebx, pc.display.vbe_mode != 0 ? pc.display.vbe_mode : pc.display.bios_mode);
        set_ax(r, vbe_ok);
        break;
    case 0x05:
        window_control(r);
        break;
    default:
        set_ax(r, vbe_failed);
        break;
    }
}
