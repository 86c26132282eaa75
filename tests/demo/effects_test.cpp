// effects_test.cpp -- the star field, the ridges, the figures, the sine lookup, the picture and the demo's texts.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "demo_test_support.h"

namespace {

using StarField = DemoDisplay;

// Parks every star at column 703 with speed 8, where it is never drawn and never re-entered by a move of 0.
void park(star (&field)[star_count])
{
    for (star& s : field)
        s = {star_reentry_x, 0, 8};
}

TEST_F(StarField, InitDrawsXThenYThenSpeedForEachStar)
{
    star_field_init(scene.stars);
    EXPECT_EQ(draws_since(seed), 150);
    std::srand(seed);
    for (const star& s : scene.stars) {
        const int x = std::rand() % 5632, y = std::rand() % 431, speed = std::rand() % 8 + 1;
        EXPECT_EQ(s.x, x);
        EXPECT_EQ(s.y, y);
        EXPECT_EQ(s.speed, speed);
    }
}

TEST_F(StarField, MoveWrapsIn16BitsAndReentersAtColumn703)
{
    struct move_case {
        std::uint16_t x;
        std::uint8_t speed, factor;
        std::uint16_t expected_x;   // star_reentry_x also when re-entered
        bool reentered;
    };
    const move_case cases[] = {
        {5624, 3, 0, 5624, false},   // factor 0 moves nothing
        {5625, 3, 0, 5624, true},    // ... but what set-up left right of column 703 re-enters
        {5631, 3, 0, 5624, true},
        {0, 5, 0, 0, false},
        {16, 8, 2, 0, false},
        {10, 8, 2, 5624, true},      // wraps below 0 to 65530
        {5624, 8, 255, 3584, false}, // the largest step, 2040 eighths
        {2040, 8, 255, 0, false},
        {2039, 8, 255, 5624, true},
    };
    // One factor per call: each case on its own.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        park(scene.stars);
        scene.stars[0] = {cases[i].x, 77, cases[i].speed};
        std::srand(seed);
        star_field_move(scene.stars, cases[i].factor);
        const int draws = draws_since(seed);
        EXPECT_EQ(scene.stars[0].x, cases[i].expected_x) << "case " << i;
        EXPECT_EQ(draws, cases[i].reentered ? 2 : 0) << "case " << i;
        if (cases[i].reentered) {
            std::srand(seed);
            const int y = std::rand() % 431, speed = std::rand() % 8 + 1;
            EXPECT_EQ(scene.stars[0].y, y);
            EXPECT_EQ(scene.stars[0].speed, speed);
        } else {
            EXPECT_EQ(scene.stars[0].y, 77);
            EXPECT_EQ(scene.stars[0].speed, cases[i].speed);
        }
    }
}

TEST_F(StarField, DrawsOnlySquaresWhollyInsideTheScreen)
{
    struct draw_case {
        std::uint16_t column, y;
        std::uint8_t speed;
        int side;   // 0 when not drawn
    };
    const draw_case cases[] = {
        {701, 10, 1, 3}, {702, 10, 3, 0}, {700, 10, 4, 4}, {701, 10, 7, 0},
        {699, 10, 8, 5}, {700, 10, 8, 0}, {0, 430, 8, 5},  {703, 0, 1, 0},
    };
    for (const draw_case& c : cases) {
        gfx_clear(0, 0);
        park(scene.stars);
        scene.stars[0] = {std::uint16_t(c.column * 8 + 7), c.y, c.speed};   // the eighths do not count
        star_field_draw(scene.stars);
        EXPECT_EQ(count_colour(c.speed), c.side * c.side) << "column " << c.column << " speed " << int(c.speed);
        if (c.side) {
            EXPECT_EQ(pixel(c.column, c.y), c.speed);
        }
    }
}

using Ridge = DemoDisplay;

struct ridge_form {
    std::uint8_t count, low, high, step;
    int width;
};
const ridge_form far_form = {32, 30, 220, 20, 22};
const ridge_form near_form = {11, 16, 90, 12, 64};

TEST_F(Ridge, InitDrawsCountMinusOneAndStartsMidSpanUnclamped)
{
    for (const ridge_form& f : {far_form, near_form}) {
        ridge_segment r[33];
        std::srand(seed);
        ridge_init(r, f.count, f.low, f.high, f.step);
        EXPECT_EQ(draws_since(seed), f.count - 1);
        EXPECT_EQ(r[0].height, (f.high - f.low) / 2);
        EXPECT_EQ(r[f.count].x, 0);
        for (int i = 0; i < f.count; ++i) {
            EXPECT_EQ(r[i].x, i * 704 / f.count);
            EXPECT_EQ(r[i].width, f.width);
            if (i > 0) {
                EXPECT_GE(r[i].height, f.low);
                EXPECT_LE(r[i].height, f.high);
            }
        }
    }
    // A start height below the bounds stays; the next one is clamped up to low.
    ridge_segment r[6];
    ridge_init(r, 5, 100, 120, 20);
    EXPECT_EQ(r[0].height, 10);
    EXPECT_EQ(r[1].height, 100);
}

TEST_F(Ridge, ScrollsABarWidthThenRecyclesTheHeights)
{
    struct scroll_case {
        ridge_form form;
        std::uint8_t speed;
        int calls_per_bar;
    };
    for (const scroll_case& c : {scroll_case{far_form, 3, 8}, scroll_case{near_form, 7, 10}}) {
        const ridge_form& f = c.form;
        ridge_segment r[33];
        ridge_init(r, f.count, f.low, f.high, f.step);
        ridge_segment before[33];
        for (int call = 1; call <= c.calls_per_bar; ++call) {
            std::memcpy(before, r, sizeof r);
            std::srand(seed);
            ridge_scroll(r, f.count, f.low, f.high, f.step, c.speed);
            // Only a ridge fresh from set-up or a recycle draws the next entry height.
            EXPECT_EQ(draws_since(seed), call == 1 ? 1 : 0) << "call " << call;
            if (call < c.calls_per_bar) {
                EXPECT_EQ(r[0].x, call * c.speed);
                EXPECT_EQ(r[f.count - 1].width, f.width - call * c.speed);
                EXPECT_EQ(704 - r[f.count - 1].x - r[f.count - 1].width, 0);
            }
        }
        EXPECT_EQ(r[0].x, 0);
        EXPECT_EQ(r[0].height, before[f.count].height);
        for (int i = 1; i < f.count; ++i) {
            EXPECT_EQ(r[i].height, before[i - 1].height) << i;
            EXPECT_EQ(r[i].x, i * 704 / f.count);
        }
        EXPECT_EQ(r[f.count - 1].width, f.width);
        EXPECT_EQ(704 - r[f.count - 1].x - r[f.count - 1].width, 0);
    }
}

TEST_F(Ridge, SpeedZeroAndSpeedsOfAWholeBarStillDrawAnEntryHeightEachCall)
{
    for (const std::uint8_t speed : {0, 22, 23, 255}) {
        ridge_segment r[33];
        ridge_init(r, 32, 30, 220, 20);
        for (int call = 0; call < 5; ++call) {
            ridge_segment before[33];
            std::memcpy(before, r, sizeof r);
            std::srand(seed);
            ridge_scroll(r, 32, 30, 220, 20, speed);
            EXPECT_EQ(draws_since(seed), 1) << "speed " << int(speed);
            EXPECT_EQ(r[0].x, 0);
            // Speed 0 moves nothing; a whole bar or more advances exactly one bar.
            for (int i = 1; i < 32; ++i)
                EXPECT_EQ(r[i].height, speed == 0 ? before[i].height : before[i - 1].height);
        }
        gfx_clear(0, 0);
        ridge_draw(r, 32, 9);
        EXPECT_EQ(r[32].width, 0);   // the entry record is not drawn while x(0) is 0
    }
}

// The top row of colour 9 in column x of the back buffer, or -1.
int top_row(int x)
{
    for (int y = 0; y < 600; ++y)
        if (back_buffer[y * 800 + x] == 9)
            return y;
    return -1;
}

TEST_F(Ridge, CoversEveryColumnOnceAtEveryOffset)
{
    // Distinct heights rising, then falling, leftwards: a bar reaching into a neighbour's columns shows either way.
    for (const ridge_form& f : {far_form, near_form})
        for (const bool rising : {true, false})
            for (int s = 0; s < f.width; ++s) {
                ridge_segment r[33];
                ridge_init(r, f.count, f.low, f.high, f.step);
                ridge_scroll(r, f.count, f.low, f.high, f.step, std::uint8_t(s));
                for (int i = 0; i < f.count; ++i)
                    r[i].height = std::uint8_t(rising ? 40 + 5 * i : 200 - 5 * i);
                r[f.count].height = rising ? 250 : 20;
                gfx_clear(0, 0);
                ridge_draw(r, f.count, 9);
                for (int x = 0; x < 704; ++x) {
                    const int i = x >= 704 - s ? f.count : std::min((703 - s - x) / f.width, f.count - 1);
                    ASSERT_EQ(top_row(x), 480 - r[i].height)
                        << "count " << int(f.count) << " offset " << s << " column " << x;
                }
                EXPECT_EQ(count_colour(9, 0, 480, 800, 481), 0);   // row 480 is never covered
                EXPECT_EQ(count_colour(9, 704, 0, 800, 600), 0);
            }
}

struct rect {
    int left, top, width, height;
    std::uint8_t colour;
};

// The logical screen after painting the rectangles in order, each clipped to it.
std::vector<std::uint8_t> painted(const std::vector<rect>& rects)
{
    std::vector<std::uint8_t> screen(800 * 600, 0);
    for (const rect& r : rects)
        for (int y = std::max(r.top, 0); y < std::min(r.top + r.height, 481); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.left + r.width, 704); ++x)
                screen[std::size_t(y * 800 + x)] = r.colour;
    return screen;
}

TEST_F(DemoDisplay, FigureRectanglesForEachSize)
{
    struct figure_case {
        const char* name;
        bool large;
        int x, y;
        std::uint16_t size;
        std::vector<rect> rects;   // relative to the centre
    };
    const std::vector<rect> large_1500 = {
        {-750, -25, 1500, 50, 12}, {-750, -50, 50, 100, 12}, {700, -50, 50, 100, 12},  {-18, -375, 37, 375, 12},
        {-375, 0, 750, 250, 12},   {-375, -83, 750, 83, 12}, {-187, -150, 375, 150, 12}, {-300, 0, 187, 187, 11},
        {113, 0, 187, 187, 11},    {-250, 250, 150, 37, 12}, {100, 250, 150, 37, 12},
    };
    const figure_case cases[] = {
        {"large 1500 near the top", true, 352, 100, 1500, large_1500},
        {"large 1500 at the corner", true, 0, 0, 1500, large_1500},
        {"large 8: a row of four", true, 100, 100, 8, {{-2, 0, 4, 1, 12}, {-1, 0, 1, 1, 11}, {0, 0, 1, 1, 11}}},
        {"escort 145", false, 300, 200, 145,
         {{-72, -3, 145, 7, 12}, {-3, -72, 7, 145, 12}, {-36, -36, 72, 72, 12}, {-24, -24, 48, 48, 11}}},
        {"escort 145 across the bottom edge", false, 690, 470, 145,
         {{-72, -3, 145, 7, 12}, {-3, -72, 7, 145, 12}, {-36, -36, 72, 72, 12}, {-24, -24, 48, 48, 11}}},
        {"escort 3: one red pixel", false, 50, 50, 3, {{0, 0, 1, 1, 11}}},
        {"escort 2: one body pixel", false, 60, 60, 2, {{0, 0, 1, 1, 12}}},
        {"large 0", true, 300, 300, 0, {}},
        {"escort 0", false, 300, 300, 0, {}},
        {"large far off the screen", true, -5000, -5000, 1500, {}},
    };
    for (const figure_case& c : cases) {
        gfx_clear(0, 0);
        if (c.large)
            large_figure_draw(c.x, c.y, c.size);
        else
            escort_draw(c.x, c.y, c.size);
        std::vector<rect> placed = c.rects;
        for (rect& r : placed) {
            r.left += c.x;
            r.top += c.y;
        }
        const std::vector<std::uint8_t> expected = painted(placed);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back_buffer)) << c.name;
    }
    EXPECT_EQ(mem.presents.size(), 0u);
}

// Run under AddressSanitizer, these prove that wrapped coordinates reach the back buffer only through clamping.
TEST_F(DemoDisplay, WrappedCoordinatesNeverWriteOutsideTheBackBuffer)
{
    // Three bars of 234: a step of up to 255 slides the leftmost bar past column 0 and wraps its width and left edge.
    for (int speed = 0; speed <= 255; ++speed) {
        ridge_segment r[4];
        ridge_init(r, 3, 0, 255, 255);
        for (int call = 0; call < 3; ++call) {
            ridge_scroll(r, 3, 0, 255, 255, std::uint8_t(speed));
            ridge_draw(r, 3, 9);
        }
    }
    for (const int centre : {-100000, -700, 0, 350, 703, 704, 100000})
        for (const std::uint16_t size : {1, 145, 1500, 40000, 65535}) {
            large_figure_draw(centre, centre / 2, size);
            escort_draw(centre / 3, centre, size);
        }
    // Glyphs lifted above the top row wrap to large rows; the cell at column 797 straddles the mode's right edge.
    for (const std::uint16_t baseline : {0, 20, 590, 599})
        for (const std::int32_t phase : {90, 270})
            sine_scroller_frame(greetings_text, 32, 1, phase, 5, baseline, 900, 0);
    EXPECT_EQ(count_colour(9, 0, 480, 800, 600), 0);   // ridges stand on row 479
    EXPECT_EQ(mem.presents.size(), 0u);
}

TEST(Sine, TableHoldsTheQuotedValues)
{
    const std::uint8_t head[6] = {0, 4, 8, 13, 17, 22};
    EXPECT_TRUE(std::equal(head, head + 6, sine_table));
    EXPECT_EQ(sine_table[30], 127);
    EXPECT_EQ(sine_table[45], 181);
    for (int d = 83; d <= 85; ++d)
        EXPECT_EQ(sine_table[d], 254) << d;
    for (int d = 86; d <= 90; ++d)
        EXPECT_EQ(sine_table[d], 255) << d;
    EXPECT_TRUE(std::is_sorted(sine_table, sine_table + 91));
}

TEST(Sine, LookupFoldsAnyAngleOntoTheTable)
{
    const std::pair<std::int32_t, int> cases[] = {
        {-30, -127}, {390, 127}, {85, 254}, {90, 255}, {270, -255}, {0, 0},      {180, 0},
        {-90, -255}, {360, 0},   {450, 255}, {135, 181}, {225, -181}, {315, -181}, {-720, 0},
    };
    for (const auto& [angle, value] : cases)
        EXPECT_EQ(sine_lookup(angle), value) << angle;
    for (std::int32_t a = -800; a <= 800; ++a)
        ASSERT_EQ(sine_lookup(-a), -sine_lookup(a)) << a;
    // The far ends of the range fold without overflowing.
    EXPECT_EQ(sine_lookup(INT_MIN + 1), -sine_lookup(INT_MAX));
    EXPECT_EQ(sine_lookup(INT_MIN), -sine_table[52]);   // (180 + 2^31) mod 360 is 308
}

TEST(PictureData, HoldsAll16LevelsInTheTwoPixelByteFormat)
{
    static_assert(sizeof picture == 8640);
    std::array<int, 16> seen{};
    for (int py = 0; py < picture_height; ++py)
        for (int px = 0; px < picture_width; ++px)
            ++seen[picture_pixel(picture, px, py)];
    for (int v = 0; v < 16; ++v)
        EXPECT_GT(seen[std::size_t(v)], 0) << "level " << v;

    std::uint8_t data[picture_size] = {};
    data[0] = 0x21;
    data[72 * 3 + 5] = 0xF0;
    EXPECT_EQ(picture_pixel(data, 0, 0), 1);
    EXPECT_EQ(picture_pixel(data, 1, 0), 2);
    EXPECT_EQ(picture_pixel(data, 10, 3), 0);
    EXPECT_EQ(picture_pixel(data, 11, 3), 15);
}

TEST_F(DemoDisplay, PictureBlocksAreFourTimesTheirSize)
{
    static std::uint8_t data[picture_size];
    std::memset(data, 0x77, sizeof data);
    data[0] = 0x21;
    gfx_clear(0xEE, 0);
    picture_block_draw(data, 0, 0, 64, 0);
    EXPECT_EQ(count_colour(1), 16);
    EXPECT_EQ(count_colour(2), 16);
    EXPECT_EQ(pixel(64, 0), 1);
    EXPECT_EQ(pixel(67, 3), 1);
    EXPECT_EQ(pixel(68, 0), 2);
    EXPECT_EQ(pixel(71, 3), 2);
    EXPECT_EQ(count_colour(7), 48 * 48 - 32);
    EXPECT_EQ(count_colour(7, 64, 0, 112, 48), 48 * 48 - 32);

    gfx_clear(0xEE, 0);
    picture_block_draw(data, 11, 9, 64, 0);
    EXPECT_EQ(count_colour(7, 64 + 528, 432, 64 + 576, 480), 48 * 48);
    EXPECT_EQ(count_colour(7), 48 * 48);
    EXPECT_EQ(mem.presents.size(), 0u);
}

// Printable ASCII from the first character to the last, neither of them a space.
bool printable_and_trimmed(const std::string& text)
{
    return !text.empty() && text.front() != ' ' && text.back() != ' ' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

TEST(Texts, GreetingsAndCreditsFitTheirPlaces)
{
    // The greetings: 32 spaces that bring the first word in from the right, 147 characters, 2 spaces.
    const std::string g = greetings_text;
    ASSERT_EQ(g.size(), 181u);
    EXPECT_EQ(g.size(), greetings_length);
    EXPECT_EQ(g.substr(0, 32), std::string(32, ' '));
    EXPECT_TRUE(printable_and_trimmed(g.substr(32, 147))) << g;
    EXPECT_EQ(g.substr(179), "  ");

    // Ten lines of 1 to 32 characters: the camera's screen is 32 cells wide.
    for (const char* line : credits_lines) {
        ASSERT_NE(line, nullptr);
        EXPECT_LE(std::strlen(line), 32u) << line;
        EXPECT_GT(std::strlen(line), 0u);
        EXPECT_TRUE(printable_and_trimmed(line)) << line;
    }
}

}  // namespace
