// recorder_test.cpp -- the recording: what the monitor counts as a changed scanout, and the file format
// read back by the replay reader.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc_clock.h"
#include "pc_fixture.h"
#include "pc_replay.h"

namespace {

// Starts each test on a cleared 800 x 600 screen of one byte a pixel that has already been scanned
// out. Tests then change pixels or palette entries, let retraces pass and count the scanouts added
// since that point.
class PcRecorder : public Machine {
protected:
    void SetUp() override
    {
        start();
        ASSERT_EQ(ax_of(int10(0x4F02, 0x103)), 0x004F);
        // The mode set causes a scanout of its own. It has to be over before the baseline is
        // taken, or new_scanouts() would count it in every test.
        next_frame();
        scanouts_before = pc.scanouts;
    }
    // Lets the clock pass two retraces.
    static void next_frame() { pc_sleep_until(pc_now() + 30000000); }
    // Port 3C8h selects the entry, then three writes to 3C9h give red, green and blue in that
    // order, 0 to 63 each. Fewer than three would leave the entry incomplete.
    static void set_entry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        dos_outportb(0x3C8, index);
        dos_outportb(0x3C9, r);
        dos_outportb(0x3C9, g);
        dos_outportb(0x3C9, b);
    }
    // Splits the offset into a window position and a place inside window A. Pixel 400 of row 300
    // is at 240400, which is position 3 and offset 43792. The window stays at that position
    // afterwards.
    static void write_pixel(std::uint32_t offset, std::uint8_t value)
    {
        int10(0x4F05, 0, 0, std::uint16_t(offset / 65536));
        dos_write_conventional(0xA0000 + offset % 65536, &value, 1);
    }
    std::uint32_t new_scanouts() const { return pc.scanouts - scanouts_before; }
    std::uint32_t scanouts_before = 0;
};

TEST_F(PcRecorder, AChangedPixelIsOneScanout)
{
    write_pixel(1000, 15);
    next_frame();
    // The second wait has no change before it and must add nothing.
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

TEST_F(PcRecorder, ChangesThatDoNotShowAreNotScannedOut)
{
    // An entry the frame does not use.
    set_entry(200, 63, 0, 0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 0u);
    // The same values written again: a pixel, and an entry the frame uses.
    write_pixel(5, 0);
    set_entry(0, 0, 0, 0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 0u);
    // The used entry changing does show.
    set_entry(0, 1, 1, 1);
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

// Pixels that change are scanned out even where they show the same colour: a reader of the recording
// applies later palette writes to the pixels the scanouts gave it, which must be those on screen. Row
// 10 is drawn in entry 16 and faded to black; cleared to entry 0 it still looks black, and so does the
// screen when entry 16 then turns blue, since nothing shows it any more.
TEST_F(PcRecorder, ChangedPixelsThatLookTheSameAreScannedOut)
{
    const auto fill_row = [](std::uint8_t value) {
        for (std::uint32_t x = 0; x < 800; ++x)
            write_pixel(800 * 10 + x, value);
    };
    set_entry(16, 63, 0, 0);
    fill_row(16);
    next_frame();
    set_entry(16, 0, 0, 0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 2u);
    fill_row(0);
    next_frame();
    EXPECT_EQ(new_scanouts(), 3u) << "pixels changed to others of the same colour were not scanned out";
    set_entry(16, 0, 0, 63);
    next_frame();
    pc_power_off();

    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, pc.recorder.bytes, error)) << error;
    pc_dac_table dac{};
    std::vector<std::uint8_t> indices;
    while (pc_replay_next(p, error) == 1) {
        if (p.kind == pc_record_dac)
            dac[p.index] = p.rgb;
        if (p.kind == pc_record_scanout) {
            dac = p.palette;
            indices = p.frame;
        }
    }
    // What a reader shows at the end, as the screen does: row 10 black, not blue.
    ASSERT_EQ(indices.size(), 800u * 600);
    const std::array<std::uint8_t, 3> black = {0, 0, 0};
    EXPECT_EQ(dac[indices[800 * 10 + 400]], black);
}

TEST_F(PcRecorder, ChangesBetweenTwoRetracesMakeOneScanout)
{
    // Entry 0 covers the whole cleared screen, so each of these three changes would show by
    // itself. Only the state at the retrace is compared.
    set_entry(0, 10, 0, 0);
    set_entry(0, 20, 0, 0);
    write_pixel(7, 3);
    next_frame();
    EXPECT_EQ(new_scanouts(), 1u);
}

TEST_F(PcRecorder, RecordingReadsBackFrameByFrame)
{
    write_pixel(800 * 300 + 400, 9);
    // The pixel and its colour both change before the retrace, so they make one scanout, and the
    // three port writes make one DAC record.
    set_entry(9, 63, 32, 1);
    next_frame();
    dos_regs wait{};
    // Int 15h with AH = 86h waits for CX:DX microseconds; CX is zero, so the wait is 5000.
    wait.eax = 0x8600;
    wait.edx = 5000;
    dos_real_int(0x15, wait);
    // Offset 479999 is the last pixel of the screen, at window position 7.
    write_pixel(800 * 599 + 799, 9);
    next_frame();
    int10(0x0003);
    // The recording is read after power-off, once it has been closed; its bytes stay in
    // pc.recorder.
    pc_power_off();

    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, pc.recorder.bytes, error)) << error;
    int modes = 0, scanouts = 0, dac = 0, waits = 0, r;
    std::vector<std::uint8_t> last_rgb;
    // The reader returns 1 for a record, 0 at a whole end and -1 at damage. r is kept so that the
    // loop's end can be told from a failure.
    while ((r = pc_replay_next(p, error)) == 1) {
        modes += p.kind == pc_record_mode;
        dac += p.kind == pc_record_dac;
        waits += p.kind == pc_record_wait;
        if (p.kind == pc_record_scanout) {
            ++scanouts;
            // The picture is taken while its record is current: the text mode that follows has
            // none.
            last_rgb = pc_replay_rgb(p);
        }
        if (p.kind == pc_record_wait) {
            EXPECT_EQ(p.wait_us, 5000u);
        }
    }
    ASSERT_EQ(r, 0) << error;
    EXPECT_EQ(modes, 3);      // text at power-on, 103h, text again
    EXPECT_EQ(dac, 1);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(scanouts, 3);   // the cleared mode, then two changes
    // The last frame as the recording shows it: both pixels in entry 9's colour, widened to 8 bits.
    ASSERT_EQ(last_rgb.size(), 800u * 600 * 3);
    const std::size_t a = (800 * 300 + 400) * 3, b = (800 * 599 + 799) * 3;
    // Six bits widen by repeating their top two below: 63 gives 252 + 3 = 255, 32 gives 128 + 2 =
    // 130, and 1 gives 4 + 0.
    EXPECT_EQ(last_rgb[a], 255);
    EXPECT_EQ(last_rgb[a + 1], 130);
    EXPECT_EQ(last_rgb[a + 2], 4);
    EXPECT_EQ(last_rgb[b], 255);
    EXPECT_EQ(last_rgb[0], 0);
}

TEST_F(PcRecorder, DirectColourFramesReadBackByTheirLayout)
{
    ASSERT_EQ(ax_of(int10(0x4F02, 0x111)), 0x004F);   // 640 x 480, 5:6:5
    // Little-endian words: F800h has all five red bits set, 07E0h all six green ones.
    const std::uint8_t red_then_green[4] = {0x00, 0xF8, 0xE0, 0x07};
    dos_write_conventional(0xA0000, red_then_green, sizeof red_then_green);
    next_frame();
    pc_power_off();
    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, pc.recorder.bytes, error));
    std::vector<std::uint8_t> rgb;
    while (pc_replay_next(p, error) == 1)
        if (p.kind == pc_record_scanout)
            rgb = pc_replay_rgb(p);
    ASSERT_EQ(rgb.size(), 640u * 480 * 3);
    // The third pixel was not written and shows the black of the cleared mode.
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 9),
              (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 0}));
}

TEST(PcReplay, DamagedRecordingsAreReportedNotRead)
{
    std::string error;
    pc_replay p;
    EXPECT_FALSE(pc_replay_start(p, {'n', 'o', 'p', 'e'}, error));
    EXPECT_NE(error.find("not a tribute-pc recording"), std::string::npos);

    std::vector<std::uint8_t> cut(pc_recording_magic, pc_recording_magic + 8);
    // The header promises 12 bytes and one follows. Starting checks the magic alone, so the cut is
    // found on reading the record.
    for (int b : {int('W'), 12, 0, 0, 0, 1})
        cut.push_back(std::uint8_t(b));
    ASSERT_TRUE(pc_replay_start(p, cut, error));
    EXPECT_EQ(pc_replay_next(p, error), -1);
    EXPECT_FALSE(error.empty());

    // A kind the reader does not know is skipped whole.
    std::vector<std::uint8_t> unknown(pc_recording_magic, pc_recording_magic + 8);
    for (int b : {int('Z'), 9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        unknown.push_back(std::uint8_t(b));
    ASSERT_TRUE(pc_replay_start(p, unknown, error));
    // Skipping still reports the record once, with its nine bytes passed over; the next call is at
    // the end.
    EXPECT_EQ(pc_replay_next(p, error), 1);
    EXPECT_EQ(pc_replay_next(p, error), 0);
}

// Reads a recording from memory to its end: the kinds and times of its records; the reader's verdict in r.
std::vector<std::pair<std::uint8_t, std::uint64_t>> records_of(const std::vector<std::uint8_t>& bytes, int& r, std::string& error)
{
    std::vector<std::pair<std::uint8_t, std::uint64_t>> out;
    pc_replay p;
    if (!pc_replay_start(p, bytes, error)) {
        // A value the reader does not return itself, so that a refused beginning is not taken for
        // a damaged record.
        r = -2;
        return out;
    }
    while ((r = pc_replay_next(p, error)) == 1)
        out.emplace_back(p.kind, p.time_ns);
    return out;
}

// Each record as the writer lays it out: its kind, then a payload of the length the format's header gives.
TEST(PcRecordingFormat, TheWriterLaysOutEachRecordAtItsSize)
{
    EXPECT_EQ(std::string(pc_recording_magic, 8), "TPCREC01");
    EXPECT_EQ(pc_record_header_length, 5u);
    // A mode holds an 8-byte time and 17 bytes of fields. A scanout holds at least its 21-byte
    // head and the 2-byte end of its rows; a palette adds 256 x 3.
    EXPECT_EQ(pc_record_mode_length, 25u);
    EXPECT_EQ(pc_record_dac_length, 12u);
    EXPECT_EQ(pc_record_wait_length, 12u);
    EXPECT_EQ(pc_scanout_least_length, 23u);
    EXPECT_EQ(pc_scanout_palette_length, 768u);

    pc_recorder r;
    // An empty path and true keep the recording in memory, with no file involved.
    ASSERT_TRUE(pc_recorder_start(r, "", true));
    pc_record_mode_change(r, {100, true, 8, 4, 2, 4, 70000, 0x103, 0});
    pc_record_dac_write(r, 110, 1, {1, 2, 3});
    pc_record_bios_wait(r, 120, 5000);
    const std::uint8_t rows[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    const pc_dac_table palette{};
    // The same array is passed as the new and the previous rows, so no row differs.
    pc_record_frame(r, 130, 0, 130, 4, 2, rows, rows, nullptr);    // nothing changed: no rows
    pc_record_frame(r, 140, 1, 130, 4, 2, rows, rows, &palette);   // the palette and no rows
    ASSERT_TRUE(pc_recorder_stop(r)) << r.error;

    struct expected_record {
        std::uint8_t kind;
        std::uint32_t length;
    };
    const expected_record expected[] = {
        {pc_record_mode, pc_record_mode_length},
        {pc_record_dac, pc_record_dac_length},
        {pc_record_wait, pc_record_wait_length},
        {pc_record_scanout, pc_scanout_least_length},
        {pc_record_scanout, pc_scanout_least_length + pc_scanout_palette_length},
    };
    ASSERT_GE(r.bytes.size(), sizeof pc_recording_magic);
    std::size_t at = sizeof pc_recording_magic;
    for (const expected_record& e : expected) {
        ASSERT_LE(at + pc_record_header_length, r.bytes.size());
        // The length is stored low byte first. The top byte is made unsigned before its shift, as
        // a value from 80h up would reach the sign bit of an int.
        const std::uint32_t length = std::uint32_t(r.bytes[at + 1] | r.bytes[at + 2] << 8 | r.bytes[at + 3] << 16 |
                                                   std::uint32_t(r.bytes[at + 4]) << 24);
        EXPECT_EQ(r.bytes[at], e.kind) << "at byte " << at;
        EXPECT_EQ(length, e.length) << "record " << char(e.kind) << " at byte " << at;
        at += pc_record_header_length + length;
    }
    // The five records take 30, 17, 17, 28 and 796 bytes; with the magic that is 896, and nothing
    // may follow.
    EXPECT_EQ(at, r.bytes.size());
}

TEST(PcRecorderLimits, NoRecordIsDatedBeforeTheOneBeforeIt)
{
    // A retrace end scanned out after a late write, as the real clock may do it.
    pc_recorder r;
    ASSERT_TRUE(pc_recorder_start(r, "", true));
    pc_record_mode_change(r, {100, true, 8, 4, 1, 4, 70000, 0x103, 0});
    pc_record_dac_write(r, 150, 1, {1, 2, 3});
    const std::uint8_t row[4] = {1, 1, 1, 1};
    // The frame comes dated 120 after a write at 150. It is recorded at 150, since the reader
    // refuses a time that goes back. Null stands for the previous rows, as there are none yet.
    pc_record_frame(r, 120, 0, 160, 4, 1, row, nullptr, nullptr);
    EXPECT_TRUE(pc_recorder_stop(r)) << r.error;
    int verdict;
    std::string error;
    const auto records = records_of(r.bytes, verdict, error);
    EXPECT_EQ(verdict, 0) << error;
    EXPECT_EQ(records, (std::vector<std::pair<std::uint8_t, std::uint64_t>>{{'M', 100}, {'P', 150}, {'S', 150}}));
}

TEST(PcRecorderLimits, ARecordingEndsAtItsLimitsAndSaysSo)
{
    struct limit_case {
        const char* name;
        void (*beyond)(pc_recorder&);
        const char* message;
    };
    // Each call breaks one limit: a time equal to the longest is already too late, and 4096 rows
    // of 16384 bytes are 64 MiB.
    const limit_case cases[] = {
        {"time", [](pc_recorder& r) { pc_record_bios_wait(r, pc_recording_longest_ns, 1); }, "the longest a recording holds"},
        {"frame", [](pc_recorder& r) { pc_record_mode_change(r, {20, true, 32, 4096, 4096, 16384, 60000, 0x11B, 0}); },
         "frames of 16 MiB at most"},
    };
    for (const limit_case& c : cases) {
        pc_recorder r;
        ASSERT_TRUE(pc_recorder_start(r, "", true));
        pc_record_bios_wait(r, 10, 5);
        c.beyond(r);
        pc_record_bios_wait(r, 30, 5);   // after the limit nothing more is taken
        EXPECT_FALSE(pc_recorder_stop(r)) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
        int verdict;
        std::string error;
        const auto records = records_of(r.bytes, verdict, error);
        // Stopping fails, yet what was taken before the limit is still a whole recording that
        // reads to its end.
        EXPECT_EQ(verdict, 0) << c.name << ": " << error;
        EXPECT_EQ(records, (std::vector<std::pair<std::uint8_t, std::uint64_t>>{{'W', 10}})) << c.name;
    }
}

// The recorder writing files in a folder of its own.
class PcRecorderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so it needs an array of its own and not a
        // literal.
        char name[] = "/tmp/tribute_recorder_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted for comparison.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Times rise by 1000 ns from zero, so no record has to be moved forward. Each takes 17 bytes
    // in the file: 5 of header and 12 of payload.
    static void record_waits(pc_recorder& r, int n)
    {
        for (int i = 0; i < n; ++i)
            pc_record_bios_wait(r, std::uint64_t(i) * 1000, 1);
    }
    std::string dir;
};

TEST_F(PcRecorderFile, TheRecordingTakesItsNameWhenComplete)
{
    const std::string path = dir + "/run.tpr";
    std::ofstream(path) << "an older recording";
    pc_recorder r;
    ASSERT_TRUE(pc_recorder_start(r, path, false)) << r.error;
    record_waits(r, 100000);   // more than the recorder keeps before it writes
    EXPECT_EQ(contents(path), "an older recording");
    // While recording, the folder holds the older file and the temporary one beside it.
    EXPECT_EQ(names().size(), 2u);
    ASSERT_TRUE(pc_recorder_stop(r)) << r.error;
    EXPECT_EQ(names(), std::vector<std::string>{"run.tpr"});
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(pc_read_recording(path, bytes, error)) << error;
    int verdict;
    EXPECT_EQ(records_of(bytes, verdict, error).size(), 100000u);
    EXPECT_EQ(verdict, 0) << error;
    // The permissions of any new file, not those of a private temporary one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask can be read only by setting it, hence the two calls above. With a mask of 022 the
    // file must have 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(PcRecorderFile, AFailedWriteIsReportedAndLeavesNoCutFile)
{
    const std::string path = dir + "/run.tpr";
    std::ofstream(path) << "an older recording";
    // A file size limit makes the write fail; the signal the limit sends is ignored so that write says so.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; the hard one stays, so that the old value can be put back.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    pc_recorder r;
    const bool started = pc_recorder_start(r, path, false);
    // 1000 records are 17000 bytes, well past the limit of 4096.
    record_waits(r, 1000);
    const bool stopped = pc_recorder_stop(r);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    // Asserted only after the limit and the signal are restored: a fatal assertion leaves the test
    // at once and would keep both for the rest of the process.
    ASSERT_TRUE(started) << r.error;
    EXPECT_FALSE(stopped);
    EXPECT_EQ(r.error, "cannot write the recording " + path + ": File too large; nothing of it was kept");
    EXPECT_EQ(names(), std::vector<std::string>{"run.tpr"});
    EXPECT_EQ(contents(path), "an older recording");
}

TEST_F(PcRecorderFile, ADeviceIsWrittenInPlaceAndAFailureSaysItIsCut)
{
    pc_recorder r;
    // Opening /dev/full succeeds and writing to it fails. With so few records the failure must be
    // reported by the stop at the latest.
    ASSERT_TRUE(pc_recorder_start(r, "/dev/full", false)) << r.error;
    record_waits(r, 10);
    EXPECT_FALSE(pc_recorder_stop(r));
    EXPECT_EQ(r.error, "cannot write the recording /dev/full: No space left on device; it is cut short");
}

TEST_F(PcRecorderFile, ARecordingThatCannotBeCreatedSaysWhy)
{
    pc_recorder r;
    EXPECT_FALSE(pc_recorder_start(r, dir + "/missing/run.tpr", false));
    EXPECT_EQ(r.error, "cannot create the recording " + dir + "/missing/run.tpr: No such file or directory");
    // The failed start must not leave a temporary file behind in the folder either.
    EXPECT_TRUE(names().empty());
}

}  // namespace
