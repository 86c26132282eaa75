// replay_test.cpp -- the reader against recordings made by hand: every damage a flipped or cut field can
// cause is reported at its place and nothing is read past it; kinds it does not know are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc_replay.h"

namespace {

// A recording built record by record, in the format pc/README.md describes.
struct recording {
    // The elements are pointers, which do not convert to bytes, so the braces pick the
    // iterator-range constructor and copy the magic. Records are then appended behind it.
    std::vector<std::uint8_t> bytes{pc_recording_magic, pc_recording_magic + sizeof pc_recording_magic};

    // Writes the low n bytes of v, lowest first: put(out, 70000, 4) appends 0x70, 0x11, 0x01,
    // 0x00. Higher bytes of v are dropped without notice, and n must stay at 8 or below, since a
    // shift by 64 is undefined.
    static void put(std::vector<std::uint8_t>& out, std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    // The length field counts the payload alone, not the five header bytes before it. The return
    // by reference lets calls be chained on a temporary; take a copy of its bytes in the same
    // expression, because the temporary dies at the end of it.
    recording& record(std::uint8_t kind, const std::vector<std::uint8_t>& payload)
    {
        bytes.push_back(kind);
        put(bytes, payload.size(), 4);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    // Builds the 25-byte payload in the order the reader takes it: 8 + 1 + 1 + 2 + 2 + 4 + 4 + 2 +
    // 1. The values go in unchecked, so the damage cases can pass impossible ones. The last three
    // fields are constants because no case here varies them.
    recording& mode(std::uint64_t t, std::uint8_t graphics, std::uint8_t bpp, std::uint16_t w, std::uint16_t h,
                    std::uint32_t row_bytes)
    {
        std::vector<std::uint8_t> m;
        put(m, t, 8);
        put(m, graphics, 1);
        put(m, bpp, 1);
        put(m, w, 2);
        put(m, h, 2);
        put(m, row_bytes, 4);
        put(m, 70000, 4);
        put(m, 0x103, 2);
        put(m, 0, 1);
        return record(pc_record_mode, m);
    }
    // The 4 x 2 mode of one byte a pixel that most cases below scan out.
    recording& small_mode(std::uint64_t t = 0) { return mode(t, 1, 8, 4, 2, 4); }
    // A scanout's head: time, sequence number, time of its last change, flags.
    static std::vector<std::uint8_t> head(std::uint64_t t, std::uint32_t sequence, std::uint64_t changed, std::uint8_t flags = 0)
    {
        // These fields come to 21 bytes. With the two-byte end marker that makes 23, the least a
        // scanout record can have, so a head on its own is already a damaged record.
        std::vector<std::uint8_t> s;
        put(s, t, 8);
        put(s, sequence, 4);
        put(s, changed, 8);
        put(s, flags, 1);
        return s;
    }
    // A row as the recorder writes it: its number, its length, then (count, value) runs.
    static void row(std::vector<std::uint8_t>& s, std::uint16_t y, const std::vector<std::uint8_t>& runs)
    {
        // The length is the number of run bytes, not of runs or pixels: {4, 1} fills four bytes of
        // a row but is written with length 2. Neither the row number nor the runs are checked,
        // which lets cases write rows that do not fit their mode.
        put(s, y, 2);
        put(s, runs.size(), 4);
        s.insert(s.end(), runs.begin(), runs.end());
    }
    // The marker stands where the next row's number would, at the same width of two bytes. A
    // scanout without changed rows still needs it.
    static void rows_end(std::vector<std::uint8_t>& s) { put(s, pc_scanout_rows_end, 2); }
    // A scanout of the small mode filled with one value.
    recording& scanout(std::uint64_t t, std::uint32_t sequence, std::uint8_t value = 1)
    {
        // The payload is 39 bytes: a head of 21, two rows of 2 + 4 + 2, and the end marker. The
        // last change gets the scanout's own time, the latest the reader accepts. The rows fit
        // small_mode() only, so that mode has to come first.
        std::vector<std::uint8_t> s = head(t, sequence, t);
        row(s, 0, {4, value});
        row(s, 1, {4, value});
        rows_end(s);
        return record(pc_record_scanout, s);
    }
    recording& scanout_with(const std::vector<std::uint8_t>& s) { return record(pc_record_scanout, s); }
    recording& dac(std::uint64_t t)
    {
        std::vector<std::uint8_t> d;
        put(d, t, 8);
        // An index and three colour bytes after the eight of the time give the 12 bytes a DAC
        // record must have.
        d.insert(d.end(), {7, 63, 32, 1});
        return record(pc_record_dac, d);
    }
};

// Reads a recording to its end: 0 when whole, else -1 with the damage in error.
int read_all(const std::vector<std::uint8_t>& bytes, std::string& error, pc_replay& p)
{
    // A refused start gives -2, so a test expecting -1 cannot mistake a bad magic for damage in a
    // record. The reader belongs to the caller, who can look at the state it was left in.
    if (!pc_replay_start(p, bytes, error))
        return -2;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
    }
    return r;
}

// Takes the head by value and extends the copy. An empty list of rows gives just the head and the
// end marker, a valid scanout in which no row changed.
std::vector<std::uint8_t> with_rows(std::vector<std::uint8_t> s, const std::vector<std::vector<std::uint8_t>>& rows)
{
    for (const auto& r : rows)
        s.insert(s.end(), r.begin(), r.end());
    recording::rows_end(s);
    return s;
}

// Returns a row as a value, so that a case can list its rows inside one expression for
// with_rows().
std::vector<std::uint8_t> row_bytes(std::uint16_t y, const std::vector<std::uint8_t>& runs)
{
    std::vector<std::uint8_t> s;
    recording::row(s, y, runs);
    return s;
}

// An empty message marks a recording that is sound; such cases are added only where two ways of
// reading are compared, not where damage is expected.
struct damaged_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;   // a part of what the reader reports
};

// The reader stops at the first damage it meets, so a case should break one rule and keep what
// comes before it valid. Cases about scanout contents therefore begin with small_mode(); without
// it the reader would complain of a text mode instead.
std::vector<damaged_case> damaged_cases()
{
    // Bit 62 takes a time past the longest recording; bit 36 (68.7 s) stays within it.
    const std::uint64_t flipped = std::uint64_t(1) << 62, flipped_low = std::uint64_t(1) << 36;
    // The header still promises 25 bytes of payload while 24 are left.
    std::vector<std::uint8_t> longer_than_file = recording().small_mode().bytes;
    longer_than_file.pop_back();
    std::vector<std::uint8_t> header_cut = recording().small_mode().bytes;
    // Three of a header's five bytes: the kind and half of the length.
    header_cut.insert(header_cut.end(), {'S', 1, 0});
    std::vector<std::uint8_t> palette_cut = recording::head(10, 0, 10, pc_scanout_palette);
    // The payload becomes 121 bytes, enough to pass the 23-byte minimum, so the reader gets as far
    // as the palette and finds 100 of its 768 bytes.
    palette_cut.resize(palette_cut.size() + 100, 0);
    return {
        {"a scanout time with a flipped bit before a later record",
         recording().small_mode().scanout(1000000 + flipped_low, 0).scanout(2000000, 1).bytes, "before the previous record's"},
        {"the last record's time with a flipped bit",
         recording().small_mode().scanout(1000000, 0).scanout(2000000 + flipped, 1).bytes, "beyond the longest recording"},
        {"rows of an 8-bit mode shorter than its width", recording().mode(0, 1, 8, 800, 600, 100).bytes,
         "fewer than its pixels take"},
        {"rows of a 32-bit mode shorter than its pixels", recording().mode(0, 1, 32, 640, 480, 640 * 3).bytes,
         "fewer than its pixels take"},
        {"a frame larger than any mode", recording().mode(0, 1, 32, 65535, 65535, 65535u * 4).bytes, "a frame larger than"},
        {"a graphics mode without pixels", recording().mode(0, 1, 8, 0, 600, 0).bytes, "no pixels"},
        {"a pixel depth no mode has", recording().mode(0, 1, 12, 640, 480, 1280).bytes, "no such pixel depth"},
        {"a graphics flag of 2", recording().mode(0, 2, 8, 4, 2, 4).bytes, "neither 0 nor 1"},
        {"a text mode with scanned rows", recording().mode(0, 0, 4, 80, 25, 160).bytes, "text modes have none"},
        {"a scanout before any graphics mode", recording().scanout(10, 0).bytes, "in a text mode"},
        {"a scanout row below the mode",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(2, {4, 1})})).bytes,
         "outside the mode's 2 rows"},
        {"a scanout row twice",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(1, {4, 1}), row_bytes(1, {4, 1})})).bytes,
         "after row 1"},
        {"a run of no bytes",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(0, {0, 1, 4, 1})})).bytes,
         "run of 0 bytes"},
        {"a row longer than the mode's",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(0, {4, 1, 1, 1})})).bytes,
         "longer than the mode's rows"},
        {"a row shorter than the mode's",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(0, {3, 1})})).bytes,
         "the mode's rows have 4"},
        {"a row of an odd length",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10), {row_bytes(0, {4, 1, 9})})).bytes,
         "not whole runs of two"},
        {"a row longer than its record",
         recording().small_mode().scanout_with([] {
             // Written by hand because row() always stores the true length; here the row claims
             // 400 bytes and two follow.
             std::vector<std::uint8_t> s = recording::head(10, 0, 10);
             recording::put(s, 0, 2);
             recording::put(s, 400, 4);
             s.insert(s.end(), {4, 1});
             return s;
         }()).bytes,
         "longer than the rest of its record"},
        {"bytes after the last row",
         recording().small_mode().scanout_with([] {
             // One byte behind the end marker, where the record should be over.
             std::vector<std::uint8_t> s = with_rows(recording::head(10, 0, 10), {});
             s.push_back(0);
             return s;
         }()).bytes,
         "bytes after scanout 0's last row"},
        {"rows without their end", recording().small_mode().scanout_with(recording::head(10, 0, 10)).bytes,
         "scanout record of 21 bytes"},
        {"a palette cut short", recording().small_mode().scanout_with(palette_cut).bytes, "palette cut short"},
        {"flags no reader knows", recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 10, 0x80), {})).bytes,
         "unknown flags 128"},
        {"a scanout number that does not increase", recording().small_mode().scanout(10, 5).scanout(20, 5).bytes,
         "scanout 5 after scanout 5"},
        {"a change shown before it was made",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 11), {})).bytes, "a change made after it"},
        {"a last change older than the one before",
         recording().small_mode().scanout_with(with_rows(recording::head(10, 0, 8), {}))
             .scanout_with(with_rows(recording::head(20, 1, 5), {})).bytes,
         "older last change"},
        {"a mode record of the wrong length", recording().record(pc_record_mode, std::vector<std::uint8_t>(24, 0)).bytes,
         "mode record of 24 bytes, not 25"},
        {"a DAC record of the wrong length", recording().record(pc_record_dac, std::vector<std::uint8_t>(11, 0)).bytes,
         "DAC record of 11 bytes, not 12"},
        {"a wait record of the wrong length", recording().record(pc_record_wait, std::vector<std::uint8_t>(13, 0)).bytes,
         "wait record of 13 bytes, not 12"},
        {"a DAC write dated before the mode", recording().small_mode(50).dac(40).bytes, "before the previous record's"},
        {"a record longer than the file", longer_than_file, "longer than the rest of the file"},
        {"a record header cut short", header_cut, "record header cut short"},
    };
}

TEST(PcReplay, EachDamageIsReportedWhereItIs)
{
    for (const damaged_case& c : damaged_cases()) {
        pc_replay p;
        std::string error;
        // Exactly -1 is wanted: the recording must start well and fail at a record.
        EXPECT_EQ(read_all(c.bytes, error, p), -1) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // With a start position of 0, rfind() can match only at the front, so this checks that the
        // message begins with the place of the damage.
        EXPECT_EQ(error.rfind("at byte ", 0), 0u) << c.name << ": " << error;
        // The reader stays stopped at the damage.
        std::string again;
        // A second call must fail again and give the same message. It goes into a fresh string, so
        // text left from the first call cannot pass for it.
        EXPECT_EQ(pc_replay_next(p, again), -1) << c.name;
        EXPECT_EQ(again, error) << c.name;
        // Nothing beyond a mode's own size was allocated for it.
        EXPECT_LE(p.frame.size(), pc_recording_largest_frame) << c.name;
    }
}

// A recording written to a file of its own, removed with it.
struct recording_file {
    std::string path;
    // mkstemp() replaces the X's in the array it is given, so the name has to be a writable array
    // and is copied to path only afterwards.
    explicit recording_file(const std::vector<std::uint8_t>& bytes)
    {
        char name[] = "/tmp/replay_test.XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        }
    }
    // The file goes with the object, so keep the object in a named variable for as long as its
    // path is to be opened.
    ~recording_file() { std::remove(path.c_str()); }
};

// Every record read from memory and from a file, as text: kind, time, frame and palette, then how the
// reading ended.
std::string records_read(pc_replay& p)
{
    // Reading moves p to its end, so a reader gives its text once; to read again, copy it
    // beforehand. The closing line holds the verdict and message, so two readers match only if
    // they also fail at the same place.
    std::string text, error;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        text += std::to_string(p.kind) + " " + std::to_string(p.time_ns) + " " + std::to_string(p.scanouts) + " " +
                std::string(p.frame.begin(), p.frame.end()) + std::string(&p.palette[0][0], &p.palette[0][0] + 768) + "\n";
    }
    return text + "end " + std::to_string(r) + " " + error;
}

TEST(PcReplay, AFileReadARecordAtATimeReadsAsTheSameBytesInMemory)
{
    std::vector<damaged_case> cases = damaged_cases();
    // The 100000-byte record of an unknown kind is there for the capacity check below: loading it
    // would push the buffer far past 1000 bytes.
    cases.push_back({"sound", recording().small_mode(5).record('Z', std::vector<std::uint8_t>(100000, 7)).scanout(10, 0, 3)
                                  .dac(11).scanout(20, 1, 4).bytes, ""});
    cases.push_back({"a mode only", recording().small_mode().bytes, ""});
    for (const damaged_case& c : cases) {
        pc_replay in_memory, from_file;
        std::string error;
        ASSERT_TRUE(pc_replay_start(in_memory, c.bytes, error)) << c.name << ": " << error;
        const recording_file file(c.bytes);
        ASSERT_TRUE(pc_replay_open(from_file, file.path, error)) << c.name << ": " << error;
        EXPECT_TRUE(from_file.data == nullptr) << c.name << ": a regular file is read by records, not whole";
        // The copy must be made before records_read(), which uses up from_file.
        const pc_replay again = from_file;
        const std::string expected = records_read(in_memory);
        EXPECT_EQ(records_read(from_file), expected) << c.name;
        // A copy made at the start reads it again, apart from the first.
        pc_replay copy = again;
        EXPECT_EQ(records_read(copy), expected) << c.name;
        // Nothing beyond one record of the mode is held: the unknown record is skipped unread.
        EXPECT_LE(from_file.record.capacity(), 1000u) << c.name;
    }
}

TEST(PcReplay, FilesThatAreNotRecordingsAreRefusedUnread)
{
    // The third has nine bytes, enough for a whole magic, so it is refused for what it holds and
    // not for being short.
    const recording_file empty({}), short_magic({'T', 'P', 'C'}), other({'n', 'o', 'p', 'e', '.', '.', '.', '.', 0});
    // Larger than a recording can be: a sparse file, refused by its size before a byte is read.
    const recording_file large(recording().small_mode().bytes);
    // truncate() extends the file by a hole that takes no disk space. The magic at its front is
    // valid, which leaves the size as the only ground for refusal.
    ASSERT_EQ(::truncate(large.path.c_str(), off_t(pc_recording_largest) + 1), 0);
    const struct {
        std::string path, message;
    } cases[] = {
        {empty.path, empty.path + ": not a tribute-pc recording"},
        {short_magic.path, short_magic.path + ": not a tribute-pc recording"},
        {other.path, other.path + ": not a tribute-pc recording"},
        {large.path, large.path + ": 2147483649 bytes, larger than a recording can be (2147483648 bytes)"},
        {"/nonexistent/run.tpr", "cannot read /nonexistent/run.tpr: No such file"},
        {"/tmp", "cannot read /tmp: Is a directory"},
        {"/dev/zero", "/dev/zero: not a tribute-pc recording"},
    };
    for (const auto& c : cases) {
        pc_replay p;
        std::string error;
        EXPECT_FALSE(pc_replay_open(p, c.path, error)) << c.path;
        // Comparing only the front lets the table leave off the end of a system message, as in "No
        // such file".
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.path << ": " << error;
        std::vector<std::uint8_t> bytes;
        if (c.path == large.path) {
            EXPECT_FALSE(pc_read_recording(c.path, bytes, error));
            EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
            // No capacity means the size was checked before a buffer was set aside for the file.
            EXPECT_EQ(bytes.capacity(), 0u);
        }
    }
}

TEST(PcReplay, APipeIsReadWholeThenByRecords)
{
    const std::vector<std::uint8_t> bytes = recording().small_mode().scanout(10, 0, 3).bytes;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Nothing reads yet, so the bytes must fit the pipe's buffer or this write would block for
    // good; 82 do. The write end is then closed, since a reader taking the pipe whole would
    // otherwise wait for an end that never comes.
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fds[1]);
    pc_replay p, expected;
    std::string error;
    ASSERT_TRUE(pc_replay_open(p, "/dev/fd/" + std::to_string(fds[0]), error)) << error;
    ::close(fds[0]);
    ASSERT_TRUE(pc_replay_start(expected, bytes, error));
    EXPECT_EQ(records_read(p), records_read(expected));
}

TEST(PcReplay, DamageNamesTheRecordItIsIn)
{
    // Magic 8 bytes, the mode record 30, the first scanout 5 + 39: the second begins at byte 82.
    const auto bytes = recording().small_mode().scanout(20, 0).scanout(10, 1).bytes;
    pc_replay p;
    std::string error;
    ASSERT_EQ(read_all(bytes, error, p), -1);
    EXPECT_EQ(error.rfind("at byte 82: ", 0), 0u) << error;
    // The first scanout was applied and counted; the damaged second one was not.
    EXPECT_EQ(p.scanouts, 1u);
}

TEST(PcReplay, WhatIsNotARecordingIsRefused)
{
    std::string error;
    pc_replay p;
    // A wrong text, a long run of zeros and a magic cut after three letters: neither length nor a
    // matching beginning is enough.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}, std::vector<std::uint8_t>(4096, 0), std::vector<std::uint8_t>{'T', 'P', 'C'}}) {
        EXPECT_FALSE(pc_replay_start(p, bytes, error));
        EXPECT_NE(error.find("not a tribute-pc recording"), std::string::npos);
    }
    // A file that would never end is refused at its first bytes.
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(pc_read_recording("/dev/zero", bytes, error));
    EXPECT_NE(error.find("/dev/zero: not a tribute-pc recording"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(pc_read_recording("/nonexistent/run.tpr", bytes, error));
    EXPECT_NE(error.find("cannot read /nonexistent/run.tpr: No such file"), std::string::npos) << error;
}

TEST(PcReplay, KindsItDoesNotKnowAreSkippedWhateverTheirLength)
{
    // The payloads of 0 and 3 bytes are too short to hold a time, and the 40 bytes of 0xFF would
    // give an enormous one if they were read as such.
    const auto bytes = recording()
                           .small_mode(5)
                           .record('Z', {})
                           .record('z', {1, 2, 3})
                           .record(0, std::vector<std::uint8_t>(40, 0xFF))
                           .scanout(10, 0, 3)
                           .record('Q', {9})
                           .bytes;
    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, bytes, error));
    std::vector<std::uint8_t> kinds;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        kinds.push_back(p.kind);
        // A skipped record still returns 1 with its kind set, but the time stays that of the last
        // known record, here the mode's 5.
        if (p.kind == 'Z' || p.kind == 'z' || p.kind == 0) {
            EXPECT_EQ(p.time_ns, 5u);
        }
    }
    EXPECT_EQ(r, 0) << error;
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{'M', 'Z', 'z', 0, 'S', 'Q'}));
    EXPECT_EQ(p.time_ns, 10u);
    EXPECT_EQ(p.frame, std::vector<std::uint8_t>(8, 3));
}

TEST(PcReplay, WideRowsOfDirectColourReadByTheirPixels)
{
    // 32 bits a pixel in rows of 8 bytes a pixel: the reader takes 4 bytes of each pixel, then skips the rest.
    std::vector<std::uint8_t> s = recording::head(10, 0, 10);
    // The runs add up to 1 + 1 + 1 + 1 + 12 = 16 bytes, the row length of the mode. The first
    // pixel is stored as 0x33, 0x22, 0x11, lowest byte first, and comes out as red 0x11, green
    // 0x22, blue 0x33.
    recording::row(s, 0, {1, 0x33, 1, 0x22, 1, 0x11, 1, 0x00, 12, 0xEE});
    recording::rows_end(s);
    const auto bytes = recording().mode(0, 1, 32, 2, 1, 16).scanout_with(s).bytes;
    pc_replay p;
    std::string error;
    ASSERT_EQ(read_all(bytes, error, p), 0) << error;
    EXPECT_EQ(pc_replay_rgb(p), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0xEE, 0xEE, 0xEE}));
}

TEST(PcReplay, TextModesHaveNoPicture)
{
    // As a graphics mode this size would be refused as too large. For a text mode no frame is set
    // up, so the size does no harm, but the row length has to be 0.
    const auto bytes = recording().mode(0, 0, 4, 65535, 65535, 0).bytes;
    pc_replay p;
    std::string error;
    ASSERT_EQ(read_all(bytes, error, p), 0) << error;
    EXPECT_TRUE(p.frame.empty());
    EXPECT_TRUE(pc_replay_rgb(p).empty());
}

}  // namespace
