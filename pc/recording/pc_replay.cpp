// pc_replay.cpp -- the reader of recordings, in the recording library so that tools link it alone.
#include "pc_replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vid_colour.h"

namespace {


// Reads a record front to back: p and left move together and take() does no bounds check, so each
// reader compares left, or a length already checked, with what it needs before taking.
struct cursor {
    const std::uint8_t* p;
    std::size_t left;

    // The next bytes as a little-endian number; the caller has made sure they are there.
    std::uint64_t take(int bytes)
    {
        // The first byte is the lowest: 0x40 0x01 gives 0x40 + (0x01 << 8) = 320. Each byte is
        // widened to 64 bits before the shift, since an 8-byte time shifts by as much as 56.
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(p[i]) << (8 * i);
        p += bytes;
        left -= std::size_t(bytes);
        return v;
    }
};

// Cuts a colour component out of a packed pixel and stretches it to 0..255, rounding down. With
// size 5, max is 31: 31 gives 255 and 16 gives 4080 / 31 = 131. A size of 8 comes out unchanged.
// Size 0 returns early because max would be 0 and the division would fail.
std::uint8_t field(std::uint32_t pixel, int position, int size)
{
    if (size == 0)
        return 0;
    const std::uint32_t max = (1u << size) - 1;
    return std::uint8_t(((pixel >> position) & max) * 255 / max);
}

// The depths pc_replay_rgb can turn into colours: up to 8 bits through the palette, the others
// through its table of component positions. A depth let in here needs a layout there.
bool known_depth(std::uint8_t bpp) { return (bpp >= 1 && bpp <= 8) || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32; }

std::string number(std::uint64_t v) { return std::to_string(v); }

// A record's time: never before the record before it, never beyond the longest recording. Empty when
// sound, else what is wrong with it.
std::string check_time(const pc_replay& p, std::uint64_t t)
{
    // Equal times pass, so several records may share one nanosecond. The caller stores t in
    // p.time_ns only after this check, which keeps the refused time out of the next comparison.
    if (t < p.time_ns)
        return "time " + number(t) + " ns is before the previous record's " + number(p.time_ns) + " ns";
    if (t >= pc_recording_longest_ns)
        return "time " + number(t) + " ns is beyond the longest recording (" + number(pc_recording_longest_ns) + " ns)";
    return {};
}

// Takes in a mode record whose length pc_replay_next has already matched, so the takes need no
// checks. Everything is read into m and tested first; p changes only at the end, so a refused
// record leaves the previous mode and frame as they were.
std::string read_mode(pc_replay& p, cursor& c)
{
    pc_mode_record m{};
    m.time_ns = c.take(8);
    const std::uint8_t graphics = std::uint8_t(c.take(1));
    m.bpp = std::uint8_t(c.take(1));
    m.width = std::uint16_t(c.take(2));
    m.height = std::uint16_t(c.take(2));
    m.row_bytes = std::uint32_t(c.take(4));
    m.refresh_mhz = std::uint32_t(c.take(4));
    m.vbe_mode = std::uint16_t(c.take(2));
    m.bios_mode = std::uint8_t(c.take(1));
    if (std::string e = check_time(p, m.time_ns); !e.empty())
        return e;
    if (graphics > 1)
        return "mode's graphics flag is " + number(graphics) + ", neither 0 nor 1";
    m.graphics = graphics == 1;
    if (!m.graphics) {
        if (m.row_bytes != 0)
            return "text mode with " + number(m.row_bytes) + " bytes a scanned row; text modes have none";
    } else {
        const std::string mode = number(m.width) + " x " + number(m.height) + " x " + number(m.bpp) + " mode";
        if (!known_depth(m.bpp))
            return mode + ": no such pixel depth (1 to 8, 15, 16, 24 or 32 bits)";
        if (m.width == 0 || m.height == 0)
            return mode + ": no pixels";
        // Rows may be longer than their pixels but not shorter, because pc_replay_rgb reads width
        // x bytes per pixel from each. At 640 pixels of 16 bits a row needs at least 640 x 2 =
        // 1280 bytes. The widest case, 65535 x 4, still fits in 32 bits.
        if (m.row_bytes < std::uint32_t(m.width) * pc_bytes_per_pixel(m.bpp))
            return mode + " with rows of " + number(m.row_bytes) + " bytes, fewer than its pixels take";
        // The product is taken in 64 bits, as a 32-bit row length times a 16-bit height can exceed
        // 32 bits. The bound must hold before the frame is allocated below.
        if (std::uint64_t(m.row_bytes) * m.height > pc_recording_largest_frame)
            return mode + " with rows of " + number(m.row_bytes) + " bytes: a frame larger than " +
                   number(pc_recording_largest_frame) + " bytes";
    }
    p.time_ns = m.time_ns;
    p.mode = m;
    // A new mode starts from a frame of zeros in its own size. Scanouts bring only the rows that
    // changed, so a row none of them has named reads as 0. The palette is left as it was. In text
    // modes row_bytes is 0 and the frame becomes empty.
    p.frame.assign(std::size_t(m.row_bytes) * m.height, 0);
    return {};
}

// One changed row: its runs must fill the mode's row exactly.
std::string read_row(pc_replay& p, cursor& c, std::uint16_t y)
{
    if (c.left < 4)
        return "scanout row " + number(y) + " cut short";
    const std::uint32_t length = std::uint32_t(c.take(4));
    if (length > c.left)
        return "scanout row " + number(y) + " of " + number(length) + " bytes, longer than the rest of its record (" +
               number(c.left) + ")";
    if (length % 2 != 0)
        return "scanout row " + number(y) + " of " + number(length) + " bytes, not whole runs of two";
    const std::uint32_t row_bytes = p.mode.row_bytes;
    // The caller has checked y against the mode's height, and the frame holds height x row_bytes
    // bytes, so the whole row lies inside it.
    std::uint8_t* row = p.frame.data() + std::size_t(y) * row_bytes;
    std::uint32_t filled = 0;
    // Each pass takes two bytes, which the even length, already checked against c.left,
    // guarantees. A row of 320 equal bytes is the runs (255, v) and (65, v), 4 bytes in all. A
    // length of 0 skips the loop and is refused below, since filled stays 0.
    for (std::uint32_t i = 0; i < length; i += 2) {
        const std::uint32_t n = std::uint32_t(c.take(1));
        const std::uint8_t value = std::uint8_t(c.take(1));
        if (n == 0)
            return "scanout row " + number(y) + " holds a run of 0 bytes";
        // Tested before the memset so that no run writes past its row. filled never exceeds
        // row_bytes, so the subtraction cannot wrap: with 255 of 320 bytes filled, a run of 65
        // passes and one of 66 is refused.
        if (n > row_bytes - filled)
            return "scanout row " + number(y) + " longer than the mode's rows of " + number(row_bytes) + " bytes";
        std::memset(row + filled, value, n);
        filled += n;
    }
    if (filled != row_bytes)
        return "scanout row " + number(y) + " of " + number(filled) + " bytes, the mode's rows have " + number(row_bytes);
    return {};
}

// Checks the fixed fields, then applies the palette and the rows straight to p. A fault found
// among the rows leaves p partly updated; pc_replay_next then records the damage and goes no
// further.
std::string read_scanout(pc_replay& p, cursor& c)
{
    // The length of a scanout varies, so this lower bound is what covers the 21 bytes of fixed
    // fields taken next.
    if (c.left < pc_scanout_least_length)
        return "scanout record of " + number(c.left) + " bytes, fewer than " + number(pc_scanout_least_length);
    const std::uint64_t t = c.take(8);
    const std::uint32_t sequence = std::uint32_t(c.take(4));
    const std::uint64_t changed = c.take(8);
    const std::uint8_t flags = std::uint8_t(c.take(1));
    if (std::string e = check_time(p, t); !e.empty())
        return e;
    if (!p.mode.graphics)
        return "scanout " + number(sequence) + " in a text mode";
    // Sequence numbers must rise but may skip some. The first scanout has nothing to be compared
    // with and may carry any number; the same holds for the time of its last change below.
    if (p.scanouts > 0 && sequence <= p.sequence)
        return "scanout " + number(sequence) + " after scanout " + number(p.sequence);
    if (changed > t)
        return "scanout " + number(sequence) + " shows a change made after it, at " + number(changed) + " ns";
    if (p.scanouts > 0 && changed < p.changed_ns)
        return "scanout " + number(sequence) + " shows an older last change than the scanout before it";
    if ((flags & ~pc_scanout_palette) != 0)
        return "scanout " + number(sequence) + " with unknown flags " + number(flags);
    p.time_ns = t;
    p.sequence = sequence;
    p.changed_ns = changed;
    ++p.scanouts;
    p.palette_changed = (flags & pc_scanout_palette) != 0;
    if (p.palette_changed) {
        // The 2 added bytes are for the row number that ends the list, which must still follow the
        // palette.
        if (c.left < pc_scanout_palette_length + 2)
            return "scanout " + number(sequence) + "'s palette cut short";
        for (auto& entry : p.palette)
            for (auto& component : entry)
                component = std::uint8_t(c.take(1));
    }
    p.rows_changed = 0;
    // Starts below row 0 so that row 0 passes the order test. It is an int because a u16 has no
    // room for -1. Row numbers must rise strictly, so no row comes twice in one scanout.
    int previous = -1;
    for (;;) {
        if (c.left < 2)
            return "scanout " + number(sequence) + "'s rows cut short";
        const std::uint16_t y = std::uint16_t(c.take(2));
        // The end mark is tested before the height. It cannot be a real row: the height is at most
        // 65535, so the last row is at most 65534.
        if (y == pc_scanout_rows_end)
            break;
        if (y >= p.mode.height)
            return "scanout row " + number(y) + " outside the mode's " + number(p.mode.height) + " rows";
        if (int(y) <= previous)
            return "scanout row " + number(y) + " after row " + number(std::uint64_t(previous));
        previous = y;
        if (std::string e = read_row(p, c, y); !e.empty())
            return e;
        ++p.rows_changed;
    }
    // The list must end exactly where the record does. Bytes left over mean that the length and
    // the content disagree.
    if (c.left != 0)
        return number(c.left) + " bytes after scanout " + number(sequence) + "'s last row";
    return {};
}

// The longest scanout record a mode can hold: a palette and every row, each in runs of one byte. A text
// mode holds no rows.
std::uint64_t scanout_longest(const pc_mode_record& m)
{
    const std::uint64_t rows = m.graphics ? m.height : 0;
    return pc_scanout_least_length + pc_scanout_palette_length + rows * (2 + 4 + 2 * std::uint64_t(m.row_bytes));
}

// Reads n bytes at offset of the replay's file; false with what went wrong when they could not all be read.
bool read_at(const pc_replay& p, std::uint8_t* to, std::size_t n, std::size_t offset, std::string& what)
{
    // pread may return fewer bytes than asked, so the loop goes on from what it has. It takes its
    // own offset and leaves the file position alone, so p.at is the only record of where the
    // replay stands.
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(p.file->fd, to + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            what = "cannot read " + p.file->path + ": " + std::strerror(errno);
            return false;
        }
        // The offsets asked for lie within the size taken at opening, so an early end means that
        // the file has become shorter since.
        if (got == 0) {
            what = "the file ends at byte " + number(offset + done) + ", before the " + number(p.size) +
                   " bytes it had when it was opened";
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

}  // namespace

// Closes the descriptor when the last owner of the shared object lets go, which includes the early
// returns of pc_replay_open. A failed open leaves fd negative and nothing to close.
pc_replay_file::~pc_replay_file()
{
    if (fd >= 0)
        ::close(fd);
}

// Prepares p for pc_replay_next. A regular file stays open and its records are read from disk one
// at a time; other sources are read whole into memory first. p is reset at once, so whatever it
// replayed before is gone even when opening fails.
bool pc_replay_open(pc_replay& p, const std::string& path, std::string& error)
{
    p = pc_replay{};
    auto file = std::make_shared<pc_replay_file>();
    file->path = path;
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // A directory can be opened for reading and fails only when read, so it is refused here with
    // the system's own message.
    if (S_ISDIR(st.st_mode)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe or a device gives its bytes once: they are kept, as many as a recording can have.
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        if (!pc_read_recording(path, *bytes, error) || !pc_replay_start(p, *bytes, error))
            return false;
        // pc_replay_start keeps only a pointer into the bytes, so p must own them to keep it
        // valid. This comes after that call because it resets p, which would drop held again.
        p.held = bytes;
        return true;
    }
    if (std::uint64_t(st.st_size) > pc_recording_largest) {
        error = path + ": " + number(std::uint64_t(st.st_size)) + " bytes, larger than a recording can be (" +
                number(pc_recording_largest) + " bytes)";
        return false;
    }
    p.file = file;
    p.size = std::size_t(st.st_size);
    std::uint8_t magic[sizeof pc_recording_magic];
    std::string what;
    if (p.size < sizeof magic || !read_at(p, magic, sizeof magic, 0, what) ||
        std::memcmp(magic, pc_recording_magic, sizeof magic) != 0) {
        // An empty what means that the bytes were read but are not the magic, or that the file is
        // too short to hold it. Otherwise the read itself failed and its own message is given.
        error = what.empty() || p.size < sizeof magic ? path + ": not a tribute-pc recording (no TPCREC01 at its start)" : what;
        p = pc_replay{};
        return false;
    }
    p.at = sizeof magic;
    return true;
}

// Replays from memory without copying: p points into bytes, so the caller must keep the vector
// alive and unchanged while p is in use.
bool pc_replay_start(pc_replay& p, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    p = pc_replay{};
    if (bytes.size() < sizeof pc_recording_magic ||
        std::memcmp(bytes.data(), pc_recording_magic, sizeof pc_recording_magic) != 0) {
        error = "not a tribute-pc recording (no TPCREC01 at its start)";
        return false;
    }
    if (bytes.size() > pc_recording_largest) {
        error = "larger than a recording can be (" + number(pc_recording_largest) + " bytes)";
        return false;
    }
    p.data = bytes.data();
    p.size = bytes.size();
    p.at = sizeof pc_recording_magic;
    return true;
}

// Steps one record on: 1 with p.kind and the fields of that kind set, 0 at the end, -1 with error.
// The fault is kept in p.damage and every later call repeats it, since p may be half updated and
// the place of the next record is no longer certain.
int pc_replay_next(pc_replay& p, std::string& error)
{
    if (!p.damage.empty()) {
        error = p.damage;
        return -1;
    }
    // Only an end exactly between two records is a proper one. One to four bytes left over are a
    // header cut short.
    if (p.at == p.size)
        return 0;
    std::string what;
    const std::size_t left = p.size - p.at;
    std::uint8_t head[pc_record_header_length];
    if (left < pc_record_header_length) {
        what = "record header cut short";
    } else if (p.data == nullptr && !read_at(p, head, sizeof head, p.at, what)) {
    } else {
        // From a file, head holds just the five header bytes while left counts everything to the
        // end of the file. Only the header is taken through this cursor; header.left is then the
        // room for the payload.
        cursor header{p.data != nullptr ? p.data + p.at : head, left};
        const std::uint8_t kind = std::uint8_t(header.take(1));
        const std::uint32_t length = std::uint32_t(header.take(4));
        const auto fixed = [&](const char* name, std::uint32_t expected) {
            if (length == expected)
                return true;
            what = std::string(name) + " record of " + number(length) + " bytes, not " + number(expected);
            return false;
        };
        // The payload where it lies in memory; from a file, read in only for a kind this reader takes in
        // and only once its length has passed the kind's own bound.
        const bool wanted = kind == pc_record_scanout || (kind == pc_record_mode && length == pc_record_mode_length) ||
                            (kind == pc_record_dac && length == pc_record_dac_length) ||
                            (kind == pc_record_wait && length == pc_record_wait_length);
        const std::uint8_t* payload = p.data != nullptr ? header.p : nullptr;
        // Compared with what is left rather than added to p.at, so a huge length cannot overflow.
        // It comes first, before any buffer is sized by the length.
        if (length > header.left) {
            what = "record of " + number(length) + " bytes, longer than the rest of the file (" + number(header.left) + ")";
        } else if (kind == pc_record_scanout && length > scanout_longest(p.mode)) {
            what = "scanout record of " + number(length) + " bytes, longer than any of the " + number(p.mode.width) + " x " +
                   number(p.mode.height) + " mode (" + number(scanout_longest(p.mode)) + ")";
        } else if (wanted && payload == nullptr) {
            p.record.resize(length);
            if (read_at(p, p.record.data(), length, p.at + pc_record_header_length, what))
                payload = p.record.data();
        }
        // payload is still null for a file's record of unknown kind or wrong length. Nothing is
        // taken from it then: unknown kinds match no branch, and fixed() refuses a wrong length
        // before the first take.
        cursor c{payload, length};
        if (!what.empty()) {
        } else if (kind == pc_record_mode) {
            if (fixed("mode", pc_record_mode_length))
                what = read_mode(p, c);
        } else if (kind == pc_record_dac) {
            if (fixed("DAC", pc_record_dac_length)) {
                const std::uint64_t t = c.take(8);
                what = check_time(p, t);
                if (what.empty()) {
                    p.time_ns = t;
                    // The write is only reported, in p.index and p.rgb. p.palette is left alone;
                    // it changes when a scanout brings a palette.
                    p.index = std::uint8_t(c.take(1));
                    for (auto& component : p.rgb)
                        component = std::uint8_t(c.take(1));
                }
            }
        } else if (kind == pc_record_wait) {
            if (fixed("wait", pc_record_wait_length)) {
                const std::uint64_t t = c.take(8);
                what = check_time(p, t);
                if (what.empty()) {
                    p.time_ns = t;
                    p.wait_us = std::uint32_t(c.take(4));
                }
            }
        } else if (kind == pc_record_scanout) {
            what = read_scanout(p, c);
        }
        // A kind this reader does not know is skipped whole, whatever its length.
        if (what.empty()) {
            p.kind = kind;
            // The position moves only past a record taken in or skipped, so in the damage message
            // below it is still the start of the faulty one. A fault in the first record is
            // reported at byte 8, just after the magic.
            p.at += pc_record_header_length + std::size_t(length);
            return 1;
        }
    }
    p.damage = "at byte " + number(p.at) + ": " + what;
    error = p.damage;
    return -1;
}

// Turns the current frame into 3 bytes a pixel, red first, without gaps between rows. The result
// is empty in text modes and while there is no frame. The checks of read_mode keep each access
// below within the frame.
std::vector<std::uint8_t> pc_replay_rgb(const pc_replay& p)
{
    if (!p.mode.graphics || p.frame.empty())
        return {};
    const std::size_t w = p.mode.width, h = p.mode.height;
    std::vector<std::uint8_t> rgb(w * h * 3, 0);
    const std::uint32_t bytes_per_pixel = pc_bytes_per_pixel(p.mode.bpp);
    // 5:5:5 for 15 bits, 5:6:5 for 16, 8:8:8 above: (position, size) of red, green, blue.
    const int layout[3][6] = {{10, 5, 5, 5, 0, 5}, {11, 5, 5, 6, 0, 5}, {16, 8, 8, 8, 0, 8}};
    const int* l = layout[p.mode.bpp == 15 ? 0 : p.mode.bpp == 16 ? 1 : 2];
    for (std::size_t y = 0; y < h; ++y) {
        // Rows are stepped by row_bytes, not by width, so bytes after a row's last pixel are
        // passed over.
        const std::uint8_t* row = p.frame.data() + y * p.mode.row_bytes;
        std::uint8_t* out = rgb.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            if (p.mode.bpp <= 8) {
                // A pixel byte is at most 255 and the palette has 256 entries, so each value has
                // one.
                const auto& entry = p.palette[row[x]];
                out[0] = vid_dac_to_8bit(entry[0]);
                out[1] = vid_dac_to_8bit(entry[1]);
                out[2] = vid_dac_to_8bit(entry[2]);
                continue;
            }
            // Pixels are stored lowest byte first. At 16 bits, 0x00 0xF8 makes 0xF800, whose red
            // is 0xF800 >> 11 = 31, or 255 once stretched, with green and blue 0. At 32 bits the
            // top byte is read but no component uses it.
            std::uint32_t pixel = 0;
            for (std::uint32_t i = 0; i < bytes_per_pixel; ++i)
                pixel |= std::uint32_t(row[x * bytes_per_pixel + i]) << (8 * i);
            for (int c = 0; c < 3; ++c)
                out[c] = field(pixel, l[2 * c], l[2 * c + 1]);
        }
    }
    return rgb;
}

// Reads a whole recording into memory and checks its magic and size, not its records. On failure
// bytes is left empty and error says why.
bool pc_read_recording(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // A regular file's size first: one too large is refused unread, one that fits is held once, without
    // the spare room of a buffer that doubles as it grows.
    struct stat st{};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        if (std::uint64_t(st.st_size) > pc_recording_largest) {
            std::fclose(f);
            error = path + ": " + number(std::uint64_t(st.st_size)) + " bytes, larger than a recording can be (" +
                    number(pc_recording_largest) + " bytes)";
            return false;
        }
        bytes.reserve(std::size_t(st.st_size));
    }
    // The magic first, so that what is not a recording (a device that never ends) is not read on.
    std::uint8_t piece[1 << 16];
    std::size_t n = std::fread(piece, 1, sizeof pc_recording_magic, f);
    bool ok = n == sizeof pc_recording_magic && std::memcmp(piece, pc_recording_magic, n) == 0;
    if (ok) {
        bytes.assign(piece, piece + n);
        // Stops at one byte over the limit: the min trims the last piece to that, which is enough
        // for the size test below to tell a source too large from one that fits exactly. This
        // bounds the memory for a source whose size is not known beforehand.
        while (bytes.size() <= pc_recording_largest && (n = std::fread(piece, 1, sizeof piece, f)) > 0)
            bytes.insert(bytes.end(), piece, piece + std::min<std::size_t>(n, pc_recording_largest + 1 - bytes.size()));
    }
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may set errno itself.
    const int failure = errno;
    std::fclose(f);
    // A read error is reported ahead of the other two, because it can also be why the magic was
    // incomplete.
    if (failed)
        error = "cannot read " + path + ": " + std::strerror(failure);
    else if (!ok)
        error = path + ": not a tribute-pc recording (no TPCREC01 at its start)";
    else if (bytes.size() > pc_recording_largest)
        error = path + ": larger than a recording can be (" + number(pc_recording_largest) + " bytes)";
    else
        return true;
    bytes.clear();
    return false;
}

// Reads any file whole, with no check of magic or size. bytes is untouched when the file cannot be
// opened; after a read error it holds what came before the error, so it counts only when the
// result is true.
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
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
