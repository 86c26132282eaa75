// pc_replay.cpp -- the reader of recordings, kept apart from the machine so that tools link it alone.
#include "pc_replay.h"

#include <cstdio>
#include <cstring>

#include "vid_colour.h"

namespace {

// Decodes a recording held in memory into the screen it shows. pc_replay_start checks the magic,
// then each pc_replay_next reads one record through a cursor and updates the mode, frame or event
// fields of pc_replay. A mode record sizes the frame, later scanouts overwrite only the rows they
// carry, and pc_replay_rgb turns the current frame into colours on request. The cursor counts the
// bytes left and remembers a short read, so callers can take several fields and test ok once.
struct cursor {
    const std::uint8_t* p;
    std::size_t left;
    bool ok = true;

    std::uint64_t take(int bytes)
    {
        // After one short read left is 0, so every later take of a byte or more fails too and
        // gives 0.
        if (left < std::size_t(bytes)) {
            ok = false;
            left = 0;
            return 0;
        }
        std::uint64_t v = 0;
        // Low byte first: bytes 80h 02h give 0280h = 640.
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(p[i]) << (8 * i);
        p += bytes;
        left -= std::size_t(bytes);
        return v;
    }
};

std::uint8_t field(std::uint32_t pixel, int position, int size)
{
    if (size == 0)
        return 0;
    const std::uint32_t max = (1u << size) - 1;
    // Scales so that the full value reaches 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 /
    // 31 = 131. Size 0 has returned earlier, as max would then be a zero divisor.
    return std::uint8_t(((pixel >> position) & max) * 255 / max);
}

bool read_scanout(pc_replay& p, cursor& c, std::string& error)
{
    p.sequence = std::uint32_t(c.take(4));
    p.changed_ns = c.take(8);
    const std::uint8_t flags = std::uint8_t(c.take(1));
    p.palette_changed = (flags & pc_scanout_palette) != 0;
    if (p.palette_changed)
        for (auto& entry : p.palette)
            for (auto& component : entry)
                component = std::uint8_t(c.take(1));
    p.rows_changed = 0;
    const std::uint32_t row_bytes = p.mode.row_bytes;
    for (;;) {
        const std::uint16_t y = std::uint16_t(c.take(2));
        if (!c.ok || y == pc_scanout_rows_end)
            break;
        std::uint32_t length = std::uint32_t(c.take(4));
        // Checked before the row pointer is formed. Runs are byte pairs, so an odd length is
        // damage, and before any mode record the height is 0 and every row is refused.
        if (y >= p.mode.height || length > c.left || length % 2 != 0) {
            error = "scanout row out of the mode, or its data cut short";
            return false;
        }
        std::uint8_t* row = p.frame.data() + std::size_t(y) * row_bytes;
        std::uint32_t filled = 0;
        for (; length > 0; length -= 2) {
            const std::uint32_t n = std::uint32_t(c.take(1));
            const std::uint8_t value = std::uint8_t(c.take(1));
            // Keeps the memset inside the row. Runs that end early are accepted and leave the
            // row's tail as it was.
            if (filled + n > row_bytes) {
                error = "scanout row longer than the mode's rows";
                return false;
            }
            std::memset(row + filled, value, n);
            filled += n;
        }
        ++p.rows_changed;
    }
    if (!c.ok) {
        error = "scanout record cut short";
        return false;
    }
    return true;
}

}  // namespace

bool pc_replay_start(pc_replay& p, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    p = pc_replay{};
    if (bytes.size() < sizeof pc_recording_magic ||
        std::memcmp(bytes.data(), pc_recording_magic, sizeof pc_recording_magic) != 0) {
        error = "not a tribute-pc recording (no TPCREC01 at its start)";
        return false;
    }
    // Only a pointer is kept, so the vector must outlive the replay and not be resized meanwhile.
    p.data = bytes.data();
    p.size = bytes.size();
    p.at = sizeof pc_recording_magic;
    return true;
}

int pc_replay_next(pc_replay& p, std::string& error)
{
    if (p.at == p.size)
        return 0;
    if (p.size - p.at < 5) {
        error = "record header cut short";
        return -1;
    }
    cursor header{p.data + p.at, p.size - p.at};
    const std::uint8_t kind = std::uint8_t(header.take(1));
    const std::uint32_t length = std::uint32_t(header.take(4));
    if (length > header.left) {
        error = "record longer than the file";
        return -1;
    }
    cursor c{header.p, length};
    p.kind = kind;
    p.time_ns = c.take(8);
    switch (kind) {
    case pc_record_mode:
        p.mode.time_ns = p.time_ns;
        p.mode.graphics = c.take(1) != 0;
        p.mode.bpp = std::uint8_t(c.take(1));
        p.mode.width = std::uint16_t(c.take(2));
        p.mode.height = std::uint16_t(c.take(2));
        p.mode.row_bytes = std::uint32_t(c.take(4));
        p.mode.refresh_mhz = std::uint32_t(c.take(4));
        p.mode.vbe_mode = std::uint16_t(c.take(2));
        p.mode.bios_mode = std::uint8_t(c.take(1));
        p.frame.assign(std::size_t(p.mode.row_bytes) * p.mode.height, 0);
        break;
    case pc_record_dac:
        // Reported to the caller only: p.palette changes with scanouts, since it holds what was on
        // the screen.
        p.index = std::uint8_t(c.take(1));
        for (auto& component : p.rgb)
            component = std::uint8_t(c.take(1));
        break;
    case pc_record_wait:
        p.wait_us = std::uint32_t(c.take(4));
        break;
    case pc_record_scanout:
        if (!read_scanout(p, c, error))
            return -1;
        break;
    default:
        break;   // a kind this reader does not know is skipped whole
    }
    if (!c.ok) {
        error = "record cut short";
        return -1;
    }
    // Steps by the stated length, not by what was parsed, so extra payload bytes are passed over.
    // A failed call leaves at unchanged and would fail on the same record again.
    p.at += 5 + length;
    return 1;
}

std::vector<std::uint8_t> pc_replay_rgb(const pc_replay& p)
{
    const std::size_t w = p.mode.width, h = p.mode.height;
    std::vector<std::uint8_t> rgb(w * h * 3, 0);
    if (!p.mode.graphics || p.frame.empty())
        return rgb;
    const std::uint32_t bytes_per_pixel = w == 0 ? 1 : p.mode.row_bytes / std::uint32_t(w);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = p.frame.data() + y * p.mode.row_bytes;
        std::uint8_t* out = rgb.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            if (p.mode.bpp <= 8) {
                const auto& entry = p.palette[row[x]];
                out[0] = vid_dac_to_8bit(entry[0]);
                out[1] = vid_dac_to_8bit(entry[1]);
                out[2] = vid_dac_to_8bit(entry[2]);
                continue;
            }
            std::uint32_t pixel = 0;
            for (std::uint32_t i = 0; i < bytes_per_pixel; ++i)
                pixel |= std::uint32_t(row[x * bytes_per_pixel + i]) << (8 * i);
            // 5:5:5 for 15 bits, 5:6:5 for 16, 8:8:8 above: (position, size) of red, green, blue.
            const int layout[3][6] = {{10, 5, 5, 5, 0, 5}, {11, 5, 5, 6, 0, 5}, {16, 8, 8, 8, 0, 8}};
            // Depths above 8 other than 15 and 16 take the 8:8:8 row, so in a 32-bit pixel the top
            // byte is ignored.
            const int* l = layout[p.mode.bpp == 15 ? 0 : p.mode.bpp == 16 ? 1 : 2];
            for (int c = 0; c < 3; ++c)
                out[c] = field(pixel, l[2 * c], l[2 * c + 1]);
        }
    }
    return rgb;
}

bool pc_read_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    std::uint8_t piece[1 << 16];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        bytes.insert(bytes.end(), piece, piece + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error
    // bytes holds the part read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
