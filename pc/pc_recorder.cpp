// pc_recorder.cpp -- writes recordings: tagged, length-prefixed records; frames as changed rows, run-length coded.
#include "pc_recorder.h"

#include <cstring>

namespace {

// Turns machine events into a byte stream of records: a kind byte, a 32-bit payload length and the
// payload, with integers low byte first. Each recording call opens a record, appends its fields to
// r.bytes and closes it, which fills in the length and may write the buffer out. Start must come
// first, since the calls do nothing while r.active is false. A file recording is written out in
// pieces of a megabyte or more, an in-memory one keeps everything.
constexpr std::size_t flush_at = 1 << 20;

void put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    put32(out, std::uint32_t(v));
    put32(out, std::uint32_t(v >> 32));
}
void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

void flush(pc_recorder& r, bool all)
{
    // In-memory recordings have no file, so their bytes are kept. Clearing the buffer makes
    // earlier offsets into it useless, so this may run only between records.
    if (r.file == nullptr || (!all && r.bytes.size() < flush_at))
        return;
    std::fwrite(r.bytes.data(), 1, r.bytes.size(), r.file);
    r.bytes.clear();
}

// Opens a record; the returned place receives the payload's length when the record is closed.
std::size_t open_record(pc_recorder& r, std::uint8_t kind)
{
    put8(r.bytes, kind);
    const std::size_t at = r.bytes.size();
    put32(r.bytes, 0);
    return at;
}

void close_record(pc_recorder& r, std::size_t at)
{
    // The 4 takes the length field itself out of the count: a wait record in an empty buffer has
    // at = 1 and ends at 17 bytes, so its length is 17 - 1 - 4 = 12.
    patch32(r.bytes, at, std::uint32_t(r.bytes.size() - at - 4));
    flush(r, false);
}

// Runs of up to 255 equal bytes as (count, value) pairs.
void put_runs(std::vector<std::uint8_t>& out, const std::uint8_t* row, std::uint32_t length)
{
    std::uint32_t i = 0;
    while (i < length) {
        // A row of 640 equal bytes becomes counts 255, 255 and 130, six bytes in all; a row
        // without repeats doubles in size.
        std::uint32_t n = 1;
        while (i + n < length && n < 255 && row[i + n] == row[i])
            ++n;
        out.push_back(std::uint8_t(n));
        out.push_back(row[i]);
        i += n;
    }
}

}  // namespace

bool pc_recorder_start(pc_recorder& r, const std::string& path, bool in_memory)
{
    // Drops all earlier state, the file pointer included, so a running recording must be stopped
    // before this.
    r = pc_recorder{};
    if (!in_memory) {
        r.file = std::fopen(path.c_str(), "wb");
        if (r.file == nullptr)
            return false;
    }
    r.in_memory = in_memory;
    r.active = true;
    r.bytes.insert(r.bytes.end(), pc_recording_magic, pc_recording_magic + sizeof pc_recording_magic);
    return true;
}

void pc_recorder_stop(pc_recorder& r)
{
    if (!r.active)
        return;
    flush(r, true);
    if (r.file != nullptr)
        std::fclose(r.file);
    r.file = nullptr;
    // The bytes and counters stay, so an in-memory recording can still be read after the stop.
    r.active = false;
}

void pc_record_mode_change(pc_recorder& r, const pc_mode_record& m)
{
    if (!r.active)
        return;
    // pc_replay_next reads these fields in the same order and widths, so a change here needs one
    // there.
    const std::size_t at = open_record(r, pc_record_mode);
    put64(r.bytes, m.time_ns);
    put8(r.bytes, m.graphics ? 1 : 0);
    put8(r.bytes, m.bpp);
    put16(r.bytes, m.width);
    put16(r.bytes, m.height);
    put32(r.bytes, m.row_bytes);
    put32(r.bytes, m.refresh_mhz);
    put16(r.bytes, m.vbe_mode);
    put8(r.bytes, m.bios_mode);
    close_record(r, at);
    ++r.modes;
}

void pc_record_dac_write(pc_recorder& r, std::uint64_t time_ns, std::uint8_t index, const std::array<std::uint8_t, 3>& rgb)
{
    if (!r.active)
        return;
    const std::size_t at = open_record(r, pc_record_dac);
    put64(r.bytes, time_ns);
    put8(r.bytes, index);
    for (std::uint8_t c : rgb)
        put8(r.bytes, c);
    close_record(r, at);
    ++r.dac_writes;
}

void pc_record_bios_wait(pc_recorder& r, std::uint64_t time_ns, std::uint32_t microseconds)
{
    if (!r.active)
        return;
    const std::size_t at = open_record(r, pc_record_wait);
    put64(r.bytes, time_ns);
    put32(r.bytes, microseconds);
    close_record(r, at);
    ++r.waits;
}

void pc_record_frame(pc_recorder& r, std::uint64_t time_ns, std::uint32_t sequence, std::uint32_t row_bytes,
                     std::uint16_t height, const std::uint8_t* frame, const std::uint8_t* previous,
                     const pc_dac_table* palette)
{
    if (!r.active)
        return;
    const std::size_t at = open_record(r, pc_record_scanout);
    put64(r.bytes, time_ns);
    put32(r.bytes, sequence);
    put8(r.bytes, palette != nullptr ? pc_scanout_palette : 0);
    if (palette != nullptr)
        for (const auto& entry : *palette)
            for (std::uint8_t c : entry)
                put8(r.bytes, c);
    for (std::uint16_t y = 0; y < height; ++y) {
        const std::uint8_t* row = frame + std::size_t(y) * row_bytes;
        // Comparing needs previous to have the same row length and height as frame. An unchanged
        // row is left out, so a reader must keep its old pixels.
        if (previous != nullptr && std::memcmp(row, previous + std::size_t(y) * row_bytes, row_bytes) == 0)
            continue;
        put16(r.bytes, y);
        const std::size_t length_at = r.bytes.size();
        put32(r.bytes, 0);
        put_runs(r.bytes, row, row_bytes);
        patch32(r.bytes, length_at, std::uint32_t(r.bytes.size() - length_at - 4));
    }
    // y is at most 65534 for a 16-bit height, so no row number can be taken for this end mark.
    put16(r.bytes, pc_scanout_rows_end);
    close_record(r, at);
    ++r.scanouts;
}
