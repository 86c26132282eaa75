// screen_test.cpp -- the screen calls and the generic drawing on the memory back-end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gfx.h"
#include "memory_backend.h"

namespace {

// Draws through the gfx and vid calls on the memory back-end and reads the result back pixel by
// pixel. SetUp resets mem and brings up the 800 x 600 mode with gfx_init; a test then draws in a
// colour of its own, and pixels_of and expect_filled scan the whole mode for it, so stray pixels
// count as much as missing ones. Presents are checked through mem.presents. The ScreenInit and
// VidModeFields tests do without the fixture: they set vid_settings themselves, or run gfx_init in
// a child process because it exits.
class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        mem_reset();
        // Answers true on every call, because ClearSetsTheWholeMode reads a pixel back from a
        // presented frame.
        mem.keep_frame = [](std::uint32_t) { return true; };
        gfx_init();
    }
    void TearDown() override { vid_shutdown(); }

    // Bounding box and count of the pixels that hold colour c.
    struct box {
        // Start values that any pixel replaces; with no match the box stays inverted (x2 = -1) and
        // count is 0.
        int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
        long count = 0;
    };
    static box pixels_of(std::uint8_t c)
    {
        box b;
        for (int y = 0; y < vid_settings.height; ++y)
            for (int x = 0; x < vid_settings.width; ++x)
                if (vid_get_pixel(x, y) == c) {
                    b.x1 = std::min(b.x1, x);
                    b.y1 = std::min(b.y1, y);
                    b.x2 = std::max(b.x2, x);
                    b.y2 = std::max(b.y2, y);
                    ++b.count;
                }
        return b;
    }
    // Matching corners alone would let a hole through, so the count must equal the area too:
    // corners 5,5 and 10,10 are inclusive and need 6 * 6 = 36 pixels.
    static void expect_filled(std::uint8_t c, int x1, int y1, int x2, int y2)
    {
        const box b = pixels_of(c);
        EXPECT_EQ(b.x1, x1);
        EXPECT_EQ(b.y1, y1);
        EXPECT_EQ(b.x2, x2);
        EXPECT_EQ(b.y2, y2);
        EXPECT_EQ(b.count, long(x2 - x1 + 1) * (y2 - y1 + 1));
    }
};

TEST_F(Screen, InitLeavesClearedModeFontAndCursorWithoutPresent)
{
    EXPECT_EQ(mem.detect_calls, 1);
    EXPECT_EQ(mem.set_mode_calls, 1);
    EXPECT_EQ(vid_settings.width, 800);
    EXPECT_EQ(vid_settings.frame_size, 480000u);
    EXPECT_EQ(current_font.glyph_width, 8);
    EXPECT_EQ(current_font.glyph_height, 16);
    EXPECT_EQ(current_font.last_code, 255);
    EXPECT_EQ(pixels_of(0).count, 480000);
    EXPECT_TRUE(mem.presents.empty());
    EXPECT_EQ(cursor_x, 0);
    EXPECT_EQ(cursor_y, 0);
}

// The request written out once, against the mode every program of the demo is drawn in.
TEST(ScreenInit, RequestIs800By600By8BitsInAWindowWithRetraceWaits)
{
    vid_settings = {};
    // Marker values, so that a request that cleared or filled these two fields would show.
    vid_settings.mode = 0x1234;
    vid_settings.frame_size = 7;
    gfx_request_mode();
    EXPECT_EQ(vid_settings.width, 800);
    EXPECT_EQ(vid_settings.height, 600);
    EXPECT_EQ(vid_settings.bpp, 8);
    EXPECT_EQ(vid_settings.use_lfb, 0);
    EXPECT_EQ(vid_settings.use_vsync, 1);
    EXPECT_EQ(vid_settings.use_mtrr_wc, 0);
    EXPECT_EQ(vid_settings.mode, 0x1234);   // the fields the mode set fills are left alone
    EXPECT_EQ(vid_settings.frame_size, 7u);
}

// Bytes per line are width times bytes per pixel, and the frame is that times the height: 17 x 3
// at 3 bytes gives 51 and 153. The aspect is the width-to-height ratio over 4:3, so 320 x 200
// gives 1.6 * 3 / 4 = 1.2.
TEST(VidModeFields, FollowFromWidthHeightAndBytesPerPixel)
{
    struct mode_case {
        std::uint16_t width, height, bytes_per_pixel;
        std::uint16_t bytes_per_line;
        std::uint32_t frame_size;
        float aspect;
    };
    const mode_case cases[] = {
        {800, 600, 1, 800, 480000, 1.0f},
        {320, 200, 1, 320, 64000, 1.2f},
        {640, 480, 2, 1280, 614400, 1.0f},
        {1280, 1024, 4, 5120, 5242880, 0.9375f},
        {17, 3, 3, 51, 153, 4.25f},
    };
    for (const mode_case& c : cases) {
        vid_settings = {};
        vid_settings.width = c.width;
        vid_settings.height = c.height;
        vid_settings.bytes_per_pixel = c.bytes_per_pixel;
        vid_derive_mode_fields();
        EXPECT_EQ(vid_settings.bytes_per_line, c.bytes_per_line) << c.width << " x " << c.height;
        EXPECT_EQ(vid_settings.frame_size, c.frame_size) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(vid_settings.aspect, c.aspect) << c.width << " x " << c.height;
    }
}

struct fill_case {
    int x, y, w, h;
    int x1, y1, x2, y2;   // x2 < x1: nothing drawn
};

// The logical screen is 704 x 481, columns 0 to 703 and rows 0 to 480, smaller than the mode. A
// negative start also shortens the rectangle: x = -10 with width 20 leaves columns 0 to 9, and x =
// -20 with width 19 ends at -2 and draws nothing.
TEST_F(Screen, FillRectClipsToTheLogicalScreen)
{
    const fill_case cases[] = {
        {-10, -10, 20, 20, 0, 0, 9, 9},
        {703, 480, 50, 50, 703, 480, 703, 480},
        {0, 0, 704, 481, 0, 0, 703, 480},
        {-1000, 5, 5000, 1, 0, 5, 703, 5},
        {704, 0, 5, 5, 0, 0, -1, -1},
        {0, 481, 5, 5, 0, 0, -1, -1},
        {-20, 0, 19, 5, 0, 0, -1, -1},
        {0, -20, 5, 19, 0, 0, -1, -1},
        {-5, 0, 5, 5, 0, 0, -1, -1},   // the width becomes 0
        {10, 10, 0, 5, 0, 0, -1, -1},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        gfx_clear(0, 0);
        // Counted after the clear, so the difference is what the fill alone presented: one if it
        // drew, none if it was rejected.
        const std::size_t before = mem.presents.size();
        gfx_fill_rect(c.x, c.y, c.w, c.h, 7, 1);
        if (c.x2 < c.x1) {
            EXPECT_EQ(pixels_of(7).count, 0);
            EXPECT_EQ(mem.presents.size(), before) << "a rejected fill must not present";
        } else {
            expect_filled(7, c.x1, c.y1, c.x2, c.y2);
            EXPECT_EQ(mem.presents.size(), before + 1);
        }
    }
}

TEST_F(Screen, FillRectRawWithNoAreaDrawsAndPresentsNothing)
{
    gfx_fill_rect_raw(10, 10, 0, 5, 7, 1);
    gfx_fill_rect_raw(10, 10, 5, 0, 7, 1);
    EXPECT_EQ(pixels_of(7).count, 0);
    EXPECT_TRUE(mem.presents.empty());
    gfx_fill_rect_raw(790, 590, 100, 100, 7, 0);   // unclipped by the logical screen, clamped by the mode
    expect_filled(7, 790, 590, 799, 599);
}

// A square is drawn whole or not at all: at x = 700 size 4 ends on column 703 and fits, at 701 it
// is dropped. For x = 65535 and size 3 the sum kept in 16 bits would wrap to 2 and look as if it
// were inside.
TEST_F(Screen, FillSquareDrawsOnlyWhollyInside)
{
    gfx_fill_square(700, 0, 4, 7);
    expect_filled(7, 700, 0, 703, 3);
    for (auto [x, y, size] : std::vector<std::array<int, 3>>{{701, 0, 4}, {0, 478, 4}, {10, 10, 0}, {65535, 0, 3}}) {
        gfx_clear(0, 0);
        gfx_fill_square(std::uint16_t(x), std::uint16_t(y), std::uint8_t(size), 7);
        EXPECT_EQ(pixels_of(7).count, 0) << x << "," << y << " size " << size;
    }
    gfx_fill_square(0, 477, 4, 7);
    expect_filled(7, 0, 477, 3, 480);
}

// Corners are inclusive and may come in either order. A rectangle wholly outside has to be
// rejected before clamping: -50 to -10 clamped at both ends would become column 0 and leave a
// line.
TEST_F(Screen, VidFillRectOrdersAndClampsCorners)
{
    vid_fill_rect(10, 10, 5, 5, 7);
    expect_filled(7, 5, 5, 10, 10);
    vid_fill_rect(5, 20, 5000, 20, 6);
    expect_filled(6, 5, 20, 799, 20);
    vid_fill_rect(-50, 30, -10, 40, 5);     // wholly left of the mode
    vid_fill_rect(900, 30, 1200, 40, 5);    // wholly right of it
    vid_fill_rect(0, -30, 10, -5, 5);       // wholly above
    vid_fill_rect(0, 700, 10, 800, 5);      // wholly below
    EXPECT_EQ(pixels_of(5).count, 0);
}

TEST_F(Screen, VidFillRectFillsEveryRowLengthExactly)
{
    // Short rows take a word-wise path: every length must cover its bytes and nothing beside them.
    for (int length = 1; length <= 80; ++length) {
        // Three neighbouring starts for each length vary the alignment of the row's first byte.
        // The last pixel falls on column 794, 795 or 796, so at least three columns remain to its
        // right where an overrun shows in the same row.
        for (int x = 795 - length; x <= 797 - length; ++x) {
            gfx_clear(0, 0);
            vid_fill_rect(x, 3, x + length - 1, 4, 7);
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << x);
            expect_filled(7, x, 3, x + length - 1, 4);
        }
    }
}

TEST_F(Screen, ClearSetsTheWholeMode)
{
    gfx_clear(3, 0);
    EXPECT_EQ(pixels_of(3).count, 480000);
    EXPECT_TRUE(mem.presents.empty());
    gfx_clear(0x1203, 1);   // only the low 8 bits of a colour count
    EXPECT_EQ(mem.presents.size(), 1u);
    EXPECT_EQ(mem_pixel(mem.presents[0], 799, 599), 3);
}

TEST_F(Screen, PixelsOutsideTheModeAreDropped)
{
    // A background other than 0 shows that the 0 read outside the mode is no stored pixel. A write
    // to (800, 0) that was let through would land on (0, 1), as rows are 800 bytes, and lower the
    // count of 9s.
    gfx_clear(9, 0);
    for (auto [x, y] : std::vector<std::array<int, 2>>{{-1, 0}, {800, 0}, {0, -1}, {0, 600}}) {
        EXPECT_EQ(vid_get_pixel(x, y), 0);
        vid_put_pixel(x, y, 4);
    }
    EXPECT_EQ(pixels_of(9).count, 480000);
    vid_put_pixel(799, 599, 4);
    EXPECT_EQ(vid_get_pixel(799, 599), 4);
}

// Columns of colour c in rows y .. y+15 between x and x+7.
std::string glyph_at(int x, int y, std::uint8_t c)
{
    // One character per pixel, row after row, 128 in all, so two equal strings mean the same glyph
    // shape.
    std::string rows;
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k)
            rows += vid_get_pixel(x + k, y + r) == c ? '#' : '.';
    return rows;
}

// Each letter is first drawn alone at the same place to get its shape. In the string Y then lies 8
// pixels right of X, at 18, and the newline takes Z back to the starting column 10, not to 0, and
// 16 rows down to 36.
TEST_F(Screen, StringPenAdvancesAndNewlineReturnsToStart)
{
    vid_draw_string(10, 20, "X", 7);
    const std::string x_glyph = glyph_at(10, 20, 7);
    gfx_clear(0, 0);
    vid_draw_string(10, 20, "Y", 7);
    const std::string y_glyph = glyph_at(10, 20, 7);
    gfx_clear(0, 0);
    vid_draw_string(10, 20, "Z", 7);
    const std::string z_glyph = glyph_at(10, 20, 7);
    gfx_clear(0, 0);

    vid_draw_string(10, 20, "XY\nZ", 7);
    EXPECT_EQ(glyph_at(10, 20, 7), x_glyph);
    EXPECT_EQ(glyph_at(18, 20, 7), y_glyph);
    EXPECT_EQ(glyph_at(10, 36, 7), z_glyph);
    // Without this, blank or identical glyphs would pass the comparisons above.
    EXPECT_NE(x_glyph, y_glyph);
}

TEST_F(Screen, GlyphBitsMapMostSignificantLeftAndLeaveBackground)
{
    gfx_clear(2, 0);
    vid_draw_char(0, 0, 0xDB, 7);   // the full block: every bit of every row set
    expect_filled(7, 0, 0, 7, 15);
    gfx_clear(2, 0);
    vid_draw_char(796, 590, 'A', 7);   // cut at the mode's edges
    EXPECT_EQ(pixels_of(7).x2, 799);
    EXPECT_EQ(pixels_of(7).y2, 599);
    // The two colours together still cover the mode, so the glyph's clear bits changed no
    // background pixel.
    EXPECT_EQ(pixels_of(2).count + pixels_of(7).count, 480000);
}

// A glyph row holds 8 bits, set against the right edge of the cell: in a cell 12 wide they fill
// columns 4 to 11.
TEST_F(Screen, WiderGlyphsLeaveTheirLeftColumnsEmpty)
{
    current_font.glyph_width = 12;
    vid_draw_char(0, 0, 0xDB, 7);
    expect_filled(7, 4, 0, 11, 15);
}

// A camera cell is 22 x 48 pixels, so column 2, row 3 is at 2 * 22 = 44 and 3 * 48 = 144.
TEST_F(Screen, SetCursorUsesTheCameraCells)
{
    gfx_set_cursor(2, 3);
    EXPECT_EQ(cursor_x, 44);
    EXPECT_EQ(cursor_y, 144);
}

TEST_F(Screen, PrintfDrawsAtTheCursorAndAdvancesByCells)
{
    // A newline in the format sends the cursor to column 0 and one cell down; the one inside the
    // argument further down does not move it.
    gfx_printf(0, 7, 0, "%s\n", "TTT");
    EXPECT_EQ(pixels_of(7).x1, 0);
    EXPECT_EQ(cursor_x, 0);
    EXPECT_EQ(cursor_y, 48);

    gfx_set_cursor(0, 0);
    gfx_printf(0, 7, 0, "%s", "TTT");
    // The cursor moves 22 per character, 3 * 22 = 66, although the glyphs are 8 wide.
    EXPECT_EQ(cursor_x, 66);
    EXPECT_EQ(cursor_y, 0);

    gfx_clear(0, 0);
    gfx_set_cursor(0, 0);
    gfx_printf(1, 7, 0, "%s", "TTT\n");   // the text's last newline is dropped, the cursor stays on its row
    EXPECT_EQ(cursor_x, 66);
    EXPECT_EQ(cursor_y, 0);
    EXPECT_EQ(pixels_of(7).y2 < 16, true);
    EXPECT_EQ(mem.presents.size(), 1u);
}

// The test is on the row before the move: 432 still goes to 480, while 433 and beyond keep their
// row. The column returns to 0 in both cases.
TEST_F(Screen, PrintfNewlineStopsMovingDownBelow432)
{
    const std::uint16_t cases[][2] = {{432, 480}, {433, 433}, {480, 480}, {0, 48}};
    for (const auto& c : cases) {
        cursor_x = 100;
        cursor_y = c[0];
        gfx_printf(0, 7, 0, "\n");
        EXPECT_EQ(cursor_x, 0);
        EXPECT_EQ(cursor_y, c[1]) << "from " << c[0];
    }
}

TEST_F(Screen, PrintfEmptyFormatDrawsNothing)
{
    gfx_set_cursor(3, 2);
    gfx_printf(0, 7, 0, "%s", "");
    EXPECT_EQ(cursor_x, 66);
    EXPECT_EQ(cursor_y, 96);
    EXPECT_EQ(pixels_of(7).count, 0);
}

TEST_F(Screen, PrintfCutsLongTextAtItsBuffer)
{
    const std::string long_text(200, 'W');
    gfx_printf(0, 7, 0, "%s", long_text.c_str());
    // 79 * 22 = 1738 lies beyond the mode's 800 columns, so the cursor is not held at the screen
    // edge. The glyphs sit 8 apart and end before column 79 * 8 = 632.
    EXPECT_EQ(cursor_x, 22 * 79);   // 79 characters and the terminator fit
    EXPECT_EQ(pixels_of(7).x2 < 79 * 8, true);
}

TEST_F(Screen, PrintfCursorWrapsIn16Bits)
{
    cursor_x = 65530;
    gfx_printf(0, 7, 0, "%s", "A");
    // 65552 less 65536 leaves 16.
    EXPECT_EQ(cursor_x, std::uint16_t(65530 + 22));
}

// EXPECT_EXIT matches standard error only, hence the dup2 in the child. The pattern is anchored at
// both ends, so any further output fails the test.
TEST(ScreenInit, NoDisplayExits255WithItsMessage)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);   // the messages go to standard output
            mem_reset();
            mem.detect_result = 1;
            gfx_init();
        },
        testing::ExitedWithCode(255), "^VESA NOT DETECTED!!!\n\n$");
}

// Each code gets its own child, so the failure set in mem never reaches this process or the next
// round.
TEST(ScreenInit, ModeFailuresExit254WithTheirCode)
{
    for (int code : {2, 3, 4, 5}) {
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                mem_reset();
                mem.set_mode_result = code;
                gfx_init();
            },
            testing::ExitedWithCode(254), "^error=" + std::to_string(code) + " cannot set mode\n$")
            << code;
    }
}

}  // namespace
