// settings_test.cpp -- the video settings file reader: line pieces and skipping, conversions, switches and the CRTC block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "scan_check.h"
#include "vid_settings_reader.h"

namespace {

// The fields the reader writes, and the block's flags (compared only while the timings are used).
struct state {
    std::uint16_t width, height, bpp;
    std::uint8_t use_lfb, use_mtrr_wc, use_vsync, use_crtc;
    std::uint8_t flags;
};

// What the fixture presets before each read.
constexpr state presets{640, 480, 15, 0, 3, 0, 0, 0};
// What the example file gives on a VBE 3.0 controller.
constexpr state example_state{800, 600, 8, 1, 0, 1, 1, 0x0C};

// The example file, and the lines of it that are significant, in order.
const std::vector<std::string> example_lines = {
    "; example: 800 x 600, 36 MHz",
    "[800 600]",
    "1024 800 840 960 '-' NI",
    "625 600 601 604 '-'",
    "36.0",
    "",
    "# switches",
    "set_crtc = 1",
    "bpp = 8",
    "use_lfb = 1",
    "use_mtrr_wc = 0",
    "use_vsync = 1",
};
// Zero-based indexes into example_lines. The remark at 0, the blank line at 5 and "# switches" at
// 6 are left out, so position 5 is index 7, "set_crtc = 1". A line added to the example means
// renumbering this table.
constexpr int example_significant[9] = {1, 2, 3, 4, 7, 8, 9, 10, 11};

std::string joined(const std::vector<std::string>& lines, const char* end = "\n")
{
    std::string text;
    // The last line gets its end too, so a case that wants a file without one has to cut it off
    // again.
    for (const std::string& l : lines)
        text += l + end;
    return text;
}

// The example with its significant line at position (1 to 9) replaced.
std::string example_with(int position, const std::string& line)
{
    std::vector<std::string> lines = example_lines;
    lines[std::size_t(example_significant[position - 1])] = line;
    return joined(lines);
}

// Counts descriptors through Linux's /proc. The directory iterator holds one itself while it
// counts, so the number is good for comparing two calls, where the extra one cancels out, but not
// as an exact figure.
int open_files()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class Settings : public ::testing::Test {
protected:
    // Looped cases also call this by hand before each row, because a read leaves its switches in
    // the global vid_settings and the next row must start from the presets. It does not touch
    // block.
    void SetUp() override
    {
        // High enough for timings to be used; a case for an older controller lowers it after SetUp
        // has run.
        vid_info.version = 30;
        vid_settings = {};
        vid_settings.width = presets.width;
        vid_settings.height = presets.height;
        vid_settings.bpp = presets.bpp;
        vid_settings.use_lfb = presets.use_lfb;
        vid_settings.use_mtrr_wc = presets.use_mtrr_wc;
        vid_settings.use_vsync = presets.use_vsync;
        // Neither 0 nor 1, the values the cases expect, so a reader that forgets to write use_crtc
        // fails in expect_state.
        vid_settings.use_crtc = 7;
    }
    void TearDown() override { std::filesystem::remove(path); }

    // Writes text byte for byte as the settings file and reads it; no file may stay open.
    int read(const std::string& text)
    {
        // Binary mode and a counted write keep CR LF, or a missing last line end, just as the case
        // spelled them.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return read_named(path.c_str());
    }
    int read_named(const char* name)
    {
        // Taken right before the call, so a descriptor the reader leaves open shows up whether or
        // not the name could be opened.
        const int before = open_files();
        const int result = vid_read_settings(name, block);
        EXPECT_EQ(open_files(), before);
        return result;
    }
    void expect_state(const state& s)
    {
        EXPECT_EQ(vid_settings.width, s.width);
        EXPECT_EQ(vid_settings.height, s.height);
        EXPECT_EQ(vid_settings.bpp, s.bpp);
        EXPECT_EQ(vid_settings.use_lfb, s.use_lfb);
        EXPECT_EQ(vid_settings.use_mtrr_wc, s.use_mtrr_wc);
        EXPECT_EQ(vid_settings.use_vsync, s.use_vsync);
        EXPECT_EQ(vid_settings.use_crtc, s.use_crtc);
        // Rows that expect use_crtc 0 may therefore keep the example's 0x0C in flags; it is not
        // looked at.
        if (s.use_crtc == 1) {
            EXPECT_EQ(block.bytes[crtc_flags], s.flags);
        }
    }

    // ctest runs the cases as processes side by side, so each takes a file of its own.
    std::string path = ::testing::TempDir() + "tribute_settings_" + std::to_string(getpid()) + ".txt";
    crtc_block block;
};

TEST_F(Settings, ExampleFileGivesItsBlock)
{
    // Low byte first: horizontal total 1024, start 840, end 960, vertical 625, 601, 604, flags
    // 0x0C, clock 0x02255100 = 36000000 and rate 0x15F8 = 5624. The second number of each timing
    // line, 800 and 600, has no place in the block.
    const std::uint8_t expected[19] = {0x00, 0x04, 0x48, 0x03, 0xC0, 0x03, 0x71, 0x02, 0x59, 0x02,
                                       0x5C, 0x02, 0x0C, 0x00, 0x51, 0x25, 0x02, 0xF8, 0x15};
    // With CR LF the blank line arrives as a bare line end and must still be skipped, or each
    // switch after it would be read one position too late.
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        SetUp();
        EXPECT_EQ(read(joined(example_lines, end)), vid_mode_file_read);
        expect_state(example_state);
        EXPECT_EQ(std::vector<std::uint8_t>(block.bytes, block.bytes + 19),
                  std::vector<std::uint8_t>(expected, expected + 19));
    }
}

TEST_F(Settings, OlderControllerTakesTheSwitchesButNoTimings)
{
    // Replaces the 30 from SetUp. The timing lines must still use up their positions, or the
    // switches behind them would not be found.
    vid_info.version = 20;
    EXPECT_EQ(read(joined(example_lines)), vid_mode_file_read);
    state s = example_state;
    s.use_crtc = 0;
    expect_state(s);
}

TEST_F(Settings, UnopenableNameChangesNothing)
{
    for (const char* name : {"", "/nonexistent/tribute.cfg"}) {
        SCOPED_TRACE(name);
        SetUp();
        EXPECT_EQ(read_named(name), vid_mode_no_file);
        // The presets say use_crtc 0 while SetUp left 7, so this one field has to be cleared even
        // when no file opens.
        expect_state(presets);
        EXPECT_EQ(std::vector<std::uint8_t>(block.bytes, block.bytes + 19), std::vector<std::uint8_t>(19, 0));
    }
}

// Whole files: where the lines fall, and what a file that ends early leaves.
TEST_F(Settings, WholeFiles)
{
    std::string remark(254, 'r');   // a first piece of 254 characters
    remark[0] = ';';
    // Pads to 46 characters, which with the first 254 makes the 300 in the case names. A longer
    // argument would wrap the unsigned subtraction into a huge count.
    const auto tail = [](const std::string& s) { return s + std::string(46 - s.size(), ' '); };
    const std::vector<std::string> lines = example_lines;
    struct file_case {
        const char* name;
        std::string text;
        state expected;
    };
    const file_case cases[] = {
        {"empty", "", presets},
        {"only skipped lines", ";a\n#b\n$c\n\n\r\n;" + std::string(300, ';') + "\n", presets},
        {"no line end at the end", joined(example_lines).substr(0, joined(example_lines).size() - 1), example_state},
        {"a tenth line", joined(example_lines) + "use_vsync = 0\n[1 1]\n", example_state},
        // The 46 characters after the first 254 of a remark are a line of their own.
        {"remark of 300 whose rest is skipped", remark + tail(";rest") + "\n" + joined(example_lines), example_state},
        {"remark of 300 whose rest is line 1", remark + tail("[1024 768]") + "\n" + joined(example_lines),
         {1024, 768, 15, 0, 3, 0, 0, 0}},
        {"a line of exactly 254", joined({"[800 600]" + std::string(245, ' ')}) + joined({lines.begin() + 2, lines.end()}),
         example_state},
        {"ends after line 5", joined({lines.begin(), lines.begin() + 8}), {800, 600, 15, 0, 3, 0, 1, 0x0C}},
        {"ends after line 3", joined({lines.begin(), lines.begin() + 4}), {800, 600, 15, 0, 3, 0, 0, 0}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An empty or cut-off file still counts as read; the result does not tell whether the
        // lines were complete.
        EXPECT_EQ(read(c.text), vid_mode_file_read);
        expect_state(c.expected);
    }
}

// One line of the example replaced; each row says how the outcome differs from the example's.
TEST_F(Settings, SingleLines)
{
    using change = void (*)(state&);
    // The example's 0x0C is 0x04 for '-' on the horizontal line plus 0x08 for '-' on the vertical
    // one. A polarity other than '-' in quotes drops its bit, and a scan word not starting with NI
    // adds 0x02, giving 0x0E.
    const change no_timings = [](state& s) { s.use_crtc = 0; };
    const change unchanged = [](state&) {};
    const change interlaced = [](state& s) { s.flags = 0x0E; };
    const change positive_horizontal = [](state& s) { s.flags = 0x08; };
    const change positive_vertical = [](state& s) { s.flags = 0x04; };
    struct line_case {
        int position;
        std::string text;
        change effect;
    };
    // What counts is how many values converted: "[1024 768" passes without its bracket, while
    // "'-'NI" is one word and leaves the scan word missing. Blanks before a number are skipped,
    // but blanks before a literal such as "[" or "set_crtc" stop the match. Large values differ by
    // switch: bpp keeps 16 bits (65544 - 65536 = 8), use_mtrr_wc and use_vsync keep 8 (258 gives
    // 2, 256 gives 0), and use_lfb is tested for nonzero before narrowing, so 256 gives 1.
    const line_case cases[] = {
        {1, "[1024]", [](state& s) { s.width = 1024; s.height = presets.height; s.use_crtc = 0; }},
        {1, "[1024 768", [](state& s) { s.width = 1024; s.height = 768; }},
        {1, " [800 600]", [](state& s) { s.width = presets.width; s.height = presets.height; s.use_crtc = 0; }},
        {1, "[800 600] ; a remark", unchanged},
        {2, " 1024 800 840 960 '-' NI", unchanged},
        {2, "1024 800 840 960 '-'", no_timings},
        {2, "1024 800 840 960 '-'NI", no_timings},
        {2, "1024 800 840 960 '-' ni", unchanged},
        {2, "1024 800 840 960 '-' NIX", unchanged},
        {2, "1024 800 840 960 '-' Ni", unchanged},
        {2, "1024 800 840 960 '-' N", interlaced},
        {2, "1024 800 840 960 '-' I", interlaced},
        {2, "1024 800 840 960 '-' --", interlaced},
        {2, "1024 800 840 960 '-'x NI", unchanged},
        {2, "1024 800 840 960 '-'" + std::string(200, 'x') + " NI", unchanged},
        {2, "1024 800 840 960 - NI", positive_horizontal},
        {2, "1024 800 840 960 + NI", positive_horizontal},
        {2, "1024 800 840 960 '+' NI", positive_horizontal},
        {2, "1024 800 840 960 '- NI", positive_horizontal},
        {3, "625 600 601 604 '-'x", unchanged},
        {3, "625 600 601 604 -", positive_vertical},
        {3, "625 600 601 604 '+'", positive_vertical},
        {3, "625 600 601 604", no_timings},
        {4, "36.0 MHz", unchanged},
        {4, "3.6e1", unchanged},
        {4, "MHz 36", no_timings},
        {5, "set_crtc=1", unchanged},
        {5, " set_crtc = 1", no_timings},
        {5, "Set_crtc = 1", no_timings},
        {5, "set_crtc = 0", no_timings},
        {5, "set_crtc = 4294967296", no_timings},
        {6, "bpp = 65544", [](state& s) { s.bpp = 8; }},
        {6, "bpp = 65552", [](state& s) { s.bpp = 16; }},
        {6, "bpp = sixteen", [](state& s) { s.bpp = presets.bpp; }},
        {7, "use_lfb = 7", [](state& s) { s.use_lfb = 1; }},
        {7, "use_lfb = 256", [](state& s) { s.use_lfb = 1; }},
        {7, "use_lfb = 0", [](state& s) { s.use_lfb = 0; }},
        {8, "use_mtrr_wc = 258", [](state& s) { s.use_mtrr_wc = 2; }},
        {8, "use_mtrr_wc", [](state& s) { s.use_mtrr_wc = presets.use_mtrr_wc; }},
        {9, "use_vsync = 256", [](state& s) { s.use_vsync = 0; }},
        {9, "use_vsync=-1", [](state& s) { s.use_vsync = 255; }},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.position) + ": " + c.text);
        SetUp();
        EXPECT_EQ(read(example_with(c.position, c.text)), vid_mode_file_read);
        // Starting from the example's outcome lets a row name just the fields its line changes;
        // the others are checked for side effects.
        state expected = example_state;
        c.effect(expected);
        expect_state(expected);
    }
}

TEST(VidReadLine, SkipsByTheFirstCharacterAndReturnsPieces)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // A line that starts with a blank is not skipped, even if nothing else is on it. One CR before
    // the LF is dropped, so " x\r\r\n" comes back with a single CR.
    const std::string text = ";a\n#b\n$c\n\n\r\n \n x\r\r\n" + std::string(254, 'y') + "z\nlast";
    std::fwrite(text.data(), 1, text.size(), f);
    // The C library requires a repositioning between writing and reading the same stream; this
    // also returns to the start.
    std::rewind(f);
    char line[vid_line_size];
    // The 254 y's fill a piece without a line end, and "z" follows as the next one. "last" is
    // returned although the file ends without a line end.
    const std::vector<std::string> expected = {" \n", " x\r\n", std::string(254, 'y'), "z\n", "last"};
    for (const std::string& e : expected) {
        ASSERT_EQ(vid_read_line(line, f), 1);
        EXPECT_EQ(line, e);
    }
    EXPECT_EQ(vid_read_line(line, f), 0);
    std::fclose(f);
}

TEST(VidBuildCrtc, PixelClockAndRefreshRate)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct clock_case {
        double mhz;
        std::uint16_t horizontal_total, vertical_total;
        std::uint32_t clock;
        std::uint16_t rate;
    };
    // The clock is rounded by adding a half and cutting: 36000000.6 gives 36000001, and -36000000
    // gives -35999999, which wraps to 4258967297. The rate is in hundredths, cut and not rounded:
    // 40000000 / (1056 * 628) = 60.316 gives 6031. It comes from the unrounded clock, as
    // 36.0000004 shows by giving 5625 where 36.0 gives 5624. That 5624 is one below the exact
    // quotient, so rearranged arithmetic can fail here. A zero total gives rate 0 but keeps the
    // clock.
    const clock_case cases[] = {
        {36.0, 1024, 625, 36000000, 5624},
        {40.0, 1056, 628, 40000000, 6031},
        {36.0000004, 1024, 625, 36000000, 5625},
        {36.0000006, 1024, 625, 36000001, 5625},
        {36.0, 0, 625, 36000000, 0},
        {36.0, 1024, 0, 36000000, 0},
        {1000.0, 65535, 65535, 1000000000, 23},   // the product of the totals needs all 32 bits
        {21.47483652, 1, 1, 21474837, 0},        // a rate just beyond the signed 32-bit range
        {1e9, 1, 1, 2764472320u, 0},              // the clock keeps its low 32 bits
        {-36.0, 1024, 625, 4258967297u, 59912},   // a negative clock wraps like any other value
        {1e300, 1, 1, 0, 0},
        {inf, 1024, 625, 0, 0},
        {std::nan(""), 1024, 625, 0, 0},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(c.mhz);
        vid_timings t{};
        t.pixel_clock_mhz = c.mhz;
        t.horizontal_total = c.horizontal_total;
        t.vertical_total = c.vertical_total;
        const crtc_block b = vid_build_crtc(t);
        const std::uint8_t* p = b.bytes + crtc_pixel_clock;
        // The top byte is widened before its shift, since as an int it could run into the sign
        // bit.
        EXPECT_EQ(std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24), c.clock);
        const std::uint8_t* r = b.bytes + crtc_refresh_rate;
        EXPECT_EQ(std::uint16_t(r[0] | r[1] << 8), c.rate);
    }
}

// The scanner must agree with the C library's sscanf on every format the reader uses.
TEST(VidScan, AgreesWithTheCLibrary)
{
    // Each line goes through every format, not just the one it resembles, so most pairs test where
    // a failed match stops and that unconverted values stay untouched.
    const char* lines[] = {
        "", " ", "[800 600]", "[1024]", "[1024 768", " [800 600]", "[ 800 600 ]", "[800,600]", "[-1 +2]",
        "[+ 1]", "[99999999999999999999 4294967296]", "[65536 65537]", "1024 800 840 960 '-' NI",
        " 1024 800 840 960 '-' NI", "1024 800 840 960 '-'NI", "1024 800 840 960", "1024\t800\v840\f960\r'-'\nNI",
        "1024 -800 840 960 '-'  NIX trailing", "625 600 601 604 '-'", "36.0", "36", "-36.5e-1", "3.6E1",
        "1e", "1e+", "1e+-5", ".", "-.", ".5", "5.", "0x", "0xg", "0x.", "0x.p1", "0x1.8p3", "0X1P+", "-0x1p-2",
        "00x1", "1.5e5.3", "nan", "-NaN", "nan(12)", "na", "inf", "-INF", "infi", "infinit", "infinity",
        "infinityx", "in", "+", "-", "+x", "1,5", "1e400", "1e-400", "0.000000000000000000000000001e27",
        "set_crtc = 1", "set_crtc=1", "set_crtc =1", "set_crtc= 1", " set_crtc = 1", "Set_crtc = 1",
        "set_crtc = -1", "set_crtc = 4294967295", "set_crtc = 4294967296", "set_crtc = 18446744073709551616",
        "set_crtc = -18446744073709551615", "set_crtc", "set_crtc =", "set_crtc = x", "bpp = 65544",
        "bpp\t=\t16", "use_lfb = 7", "use_mtrr_wc = 258", "use_vsync = 256", "use_vsync=0 ; off",
        "bpp = x", "   ", "use_vsync = 256 remark", "  1024 800 840 960 '-' NI trailing", "625 600 601", "25.175",
        "40", "108.00", "0.1", "1e3", "-2.5E-2", "65.000001", "7.", "123456789012345678901234",
        "0.000000000000000000000000012", "e5",
    };
    // The returned text names the formats that disagree, so a failure shows both the line and the
    // conversion at fault.
    for (const char* line : lines)
        EXPECT_EQ(scan_difference(line), "") << "line \"" << line << "\"";
}

}  // namespace
