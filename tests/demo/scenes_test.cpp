// scenes_test.cpp -- the flight, the approach, the flash and wipes, the credits, the scroller and the picture,
// each run on the memory back-end from the state the test gives it.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "demo_test_support.h"

namespace {

// EXPECT_EQ finds operators through the namespace of the type compared, and for a type declared
// outside this unnamed namespace it would not look in here, so the tests call this one inside
// EXPECT_TRUE.
bool operator==(const figure& a, const figure& b) { return a.x == b.x && a.y == b.y && a.size == b.size; }

// The scene state as the program loads it, with the flight's set-up done.
void scene_state_from_start()
{
    // The reset comes first, because the flight's set-up and the two scrolls work on the state it
    // leaves. The scrolls with a last argument of 0 move nothing: the flight test finds the ridges
    // at x 3 and 7, one step from 0, at its first present.
    scene_reset();
    flight_set_up();
    ridge_scroll(scene.far_ridge, far_ridge_count, 30, 220, 20, 0);   // gives the entry record its height
    ridge_scroll(scene.near_ridge, near_ridge_count, 16, 90, 12, 0);
}

using Flight = DemoDisplay;

TEST_F(Flight, PresentsAndWaits299FramesThenHolds2000)
{
    scene_state_from_start();
    demo_flight();
    ASSERT_EQ(mem.presents.size(), 299u);
    ASSERT_EQ(mem.waits.size(), 300u);
    for (std::size_t i = 0; i < 299; ++i)
        EXPECT_EQ(mem.waits[i].ms, 55u);
    EXPECT_EQ(mem.waits[299].ms, 2000u);
    // 299 waits of 55 ms are 16445 ms, and the hold of 2000 makes 18445.
    EXPECT_EQ(mem_total_wait_ms(), 18445u);
    // Each frame presents before its wait; the hold follows the last present.
    for (std::size_t i = 0; i + 1 < mem.events.size(); i += 2) {
        EXPECT_EQ(mem.events[i], mem_kind::present);
        EXPECT_EQ(mem.events[i + 1], mem_kind::wait);
    }
    // 299 presents and 300 waits make 599 events. The loop pairs up 0 to 597, which leaves the
    // hold alone at the end.
    EXPECT_EQ(mem.events.back(), mem_kind::wait);
    EXPECT_EQ(mem.palette_writes.size(), 0u);
    EXPECT_EQ(scene.star_speed, 0);
    EXPECT_EQ(scene.far_ridge_speed, 0);
    EXPECT_EQ(scene.near_ridge_speed, 0);
}

TEST_F(Flight, SpeedsStepDownAfterTheScheduledFrames)
{
    struct seen {
        std::uint8_t stars, far, near;
        std::uint16_t far_x, near_x, star_x;
    };
    // One entry for each present, so entry i belongs to frame i + 1 in the numbering of the phase
    // table below.
    std::vector<seen> frames;
    scene_state_from_start();
    // At each present the speeds are those the frame was moved with.
    mem.keep_frame = [&frames](std::uint32_t) {
        // The callback only serves as a probe that runs at each present. The values have to be
        // copied here, since the scene goes on changing; false is returned because the pixels are
        // not looked at later.
        frames.push_back({scene.star_speed, scene.far_ridge_speed, scene.near_ridge_speed, scene.far_ridge[0].x, scene.near_ridge[0].x, scene.stars[7].x});
        return false;
    };
    demo_flight();
    ASSERT_EQ(frames.size(), 299u);

    struct phase {
        int first, last;
        std::uint8_t stars, far, near;
    };
    // Frames count from 1 and the ranges join without a gap: 258 at full speed, five steps of 7
    // frames, then 6, which gives 299. A change to one length has to move all the ranges after it.
    const phase phases[] = {{1, 258, 4, 3, 7},     {259, 265, 3, 2, 6},   {266, 272, 2, 2, 5},   {273, 279, 2, 2, 4},
                            {280, 286, 1, 1, 3}, {287, 293, 1, 1, 2}, {294, 299, 0, 0, 1}};
    for (const phase& p : phases)
        for (int f = p.first; f <= p.last; ++f) {
            const seen& s = frames[std::size_t(f - 1)];
            ASSERT_EQ(s.stars, p.stars) << "frame " << f;
            ASSERT_EQ(s.far, p.far) << "frame " << f;
            ASSERT_EQ(s.near, p.near) << "frame " << f;
        }
    // The first present already shows both ridges moved once.
    EXPECT_EQ(frames[0].far_x, 3);
    EXPECT_EQ(frames[0].near_x, 7);
    // Each ridge moves by its speed per frame and starts over after a whole bar.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // The expected position is the one before plus the speed of this frame, not of the last
        // one. The far ridge goes 3, 6 and so on to 21; the next sum, 24, is past the bar of 22
        // and gives 0, not the remainder 2. The near ridge goes from 63 to 0 in the same way, as
        // 70 passes 64.
        const int far_next = frames[i - 1].far_x + frames[i].far, near_next = frames[i - 1].near_x + frames[i].near;
        EXPECT_EQ(frames[i].far_x, far_next >= 22 ? 0 : far_next) << "frame " << i + 1;
        EXPECT_EQ(frames[i].near_x, near_next >= 64 ? 0 : near_next) << "frame " << i + 1;
    }
    // In the last six frames only the near ridge moves.
    for (std::size_t i = 294; i < 299; ++i) {
        // Entry 293 is frame 294, the first with the stars and the far ridge at speed 0, so the
        // five frames after it must show the same positions.
        EXPECT_EQ(frames[i].far_x, frames[293].far_x);
        EXPECT_EQ(frames[i].star_x, frames[293].star_x);
    }
}

class Approach : public DemoDisplay {
protected:
    void SetUp() override
    {
        DemoDisplay::SetUp();
        scene_state_from_start();
    }
    // Far-ridge heights all 30 but one record (the entry record is index 32).
    static void far_ridge_peak(int index, std::uint8_t height)
    {
        // This covers the entry record too, so after the call the given record alone decides how
        // high the far ridge reaches.
        for (ridge_segment& s : scene.far_ridge)
            s.height = 30;
        scene.far_ridge[index].height = height;
    }
};

TEST_F(Approach, FiguresAreDrawnWhereTheTableSays)
{
    // Position and size as they stand at the present of that index, counted from 0. The escorts
    // are checked from frame 100 on; earlier rows leave them zero and the comparison skips them.
    struct tabled {
        std::uint16_t frame;
        figure large;
        figure escort[3];
    };
    // The rows sit around the changes. The large figure has its final size 8 by frame 194 but
    // moves on to 412, 344, where it is at rest by 199. The outer escorts close in and cross: at
    // 243 their columns are 393 and 421, at 251 they are 413 and 409.
    const tabled rows[] = {
        {0, {312, -300, 1500}, {}},
        {50, {337, -35, 864}, {}},
        {99, {362, 153, 408}, {}},
        {100, {362, 156, 400}, {{52, -280, 145}, {352, -300, 145}, {652, -320, 145}}},
        {101, {363, 159, 393}, {{54, -273, 144}, {352, -293, 144}, {650, -313, 144}}},
        {150, {387, 282, 115}, {{160, 30, 95}, {360, 10, 95}, {560, -10, 95}}},
        {194, {409, 339, 8}, {{270, 225, 51}, {382, 205, 51}, {494, 185, 51}}},
        {199, {412, 344, 8}, {{283, 241, 46}, {385, 221, 46}, {487, 201, 46}}},
        {243, {412, 344, 8}, {{393, 336, 2}, {407, 331, 2}, {421, 326, 2}}},
        {251, {412, 344, 8}, {{413, 344, 2}, {411, 343, 2}, {409, 342, 2}}},
    };
    // Above any ridge, so that every frame is redrawn whole and can be rebuilt from the table alone.
    scene.highest_ridge = 600;
    mem.keep_frame = [&rows](std::uint32_t index) {
        return std::any_of(std::begin(rows), std::end(rows), [index](const tabled& t) { return t.frame == index; });
    };
    demo_approach();
    ASSERT_EQ(mem.presents.size(), 252u);
    for (const tabled& t : rows) {
        // The frame is rebuilt in drawing order, stars, far ridge, near ridge, large figure,
        // escorts, as later shapes cover earlier ones. Stars and ridges come from the scene as it
        // is after the run, so the hashes agree only if the approach leaves them where they were.
        gfx_clear(0, 0);
        star_field_draw(scene.stars);
        ridge_draw(scene.far_ridge, far_ridge_count, far_ridge_colour);
        ridge_draw(scene.near_ridge, near_ridge_count, near_ridge_colour);
        large_figure_draw(t.large.x, t.large.y, std::uint16_t(t.large.size));
        if (t.frame >= 100)
            for (const figure& e : t.escort)
                escort_draw(e.x, e.y, std::uint16_t(e.size));
        EXPECT_EQ(mem_hash(back_buffer, vid_settings.frame_size), mem.presents[t.frame].frame_hash)
            << "frame " << t.frame;
    }
    // The figures are moved once more after the last present. The first escort is at 413, 344 in
    // row 251 and ends at 415, 345; the large figure was already at rest.
    EXPECT_TRUE(scene.large_figure == (figure{412, 344, 8}));
    EXPECT_TRUE(scene.escorts[0] == (figure{415, 345, 2}));
    EXPECT_TRUE(scene.escorts[1] == (figure{411, 344, 2}));
    EXPECT_TRUE(scene.escorts[2] == (figure{407, 343, 2}));
    ASSERT_EQ(mem.waits.size(), 252u);
    // 252 frames of 30 ms each.
    EXPECT_EQ(mem_total_wait_ms(), 7560u);
    EXPECT_EQ(mem.palette_writes.size(), 0u);
}

TEST_F(Approach, WholeRedrawsBeginWhenTheReachMeetsTheHighestRidge)
{
    struct begin_case {
        int record;
        std::uint8_t height;
        int first_whole;   // -1: never
    };
    // The lower the peak, the later the first whole redraw. A height of 127 is only met at frame
    // 199 and 126 never, which pins the limit to one row. The records include both ends of the
    // ridge, 0 and 31, and the entry record 32.
    const begin_case cases[] = {{3, 220, 118}, {31, 150, 170}, {32, 127, 199}, {0, 126, -1}};
    for (const begin_case& c : cases) {
        // Each case needs the scene reset, as the run before has moved the figures and left its
        // own highest ridge behind.
        scene_state_from_start();
        far_ridge_peak(c.record, c.height);
        mem.presents.clear();
        gfx_clear(0, 0);
        // Outside the logical screen only a whole clear reaches this pixel.
        back_buffer[590 * 800 + 750] = 5;
        std::vector<std::uint8_t> marker;
        mem.keep_frame = [&marker](std::uint32_t) {
            marker.push_back(back_buffer[590 * 800 + 750]);
            return false;
        };
        demo_approach();
        EXPECT_EQ(scene.highest_ridge, c.height);
        ASSERT_EQ(marker.size(), 252u);
        const auto first = std::find(marker.begin(), marker.end(), 0);
        // The position in marker is the frame index, since one value is pushed at each present. If
        // the marker pixel survives the whole run, find returns the end and the case counts as
        // never.
        const int first_whole = first == marker.end() ? -1 : int(first - marker.begin());
        EXPECT_EQ(first_whole, c.first_whole) << "highest ridge " << int(c.height);
        // From the first whole redraw on the pixel has to stay 0. In the case without one the
        // range is empty and the check holds by itself.
        EXPECT_TRUE(std::all_of(first, marker.end(), [](std::uint8_t v) { return v == 0; }));
    }
}

TEST_F(Approach, SkyBandFramesRedrawOnlyTheBandAndItsStars)
{
    // With a peak of 150 whole redraws begin at frame 170, as the test above shows, so frame 0 is
    // one that redraws only the band.
    far_ridge_peak(5, 150);
    for (star& s : scene.stars)
        s = {star_reentry_x, 0, 8};   // never drawn
    // Star columns are held in eighths of a pixel, so 100 * 8 is column 100. The last member is
    // the colour looked for below.
    scene.stars[0] = {100 * 8, 330, 1};     // on the row just below the band: still drawn
    scene.stars[1] = {200 * 8, 331, 1};     // lower: left alone
    // Colour 7 marks what the frame leaves alone; the band is cleared to 0 and can be told from
    // it.
    gfx_clear(7, 0);
    mem.keep_frame = [](std::uint32_t index) { return index == 0; };
    demo_approach();
    const mem_present& p = mem.presents[0];
    // Both are counts of pixels with the right value. Comparing them with the full areas at the
    // end shows that no pixel in either region had another value.
    int band = 0, kept = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::uint8_t v = mem_pixel(p, x, y);
            const bool star0 = x >= 100 && x < 103 && y >= 330 && y < 333;
            if (star0)
                EXPECT_EQ(v, 1);
            else if (x < 704 && y < 330)
                band += v == 0;
            else
                kept += v == 7;
        }
    // The large figure of frame 0 lies wholly above the screen.
    EXPECT_EQ(band, 704 * 330);
    // The 9 are the 3 by 3 pixels of star 0, which lie below the band. Star 1 would lower the
    // count if it were drawn.
    EXPECT_EQ(kept, 800 * 600 - 704 * 330 - 9);
}

class Flash : public DemoDisplay {
protected:
    void SetUp() override
    {
        DemoDisplay::SetUp();
        // The flash starts from a loaded palette. The records of loading it are dropped
        // afterwards, so that the tests count only what the flash itself writes.
        for (int i = 0; i < 15; ++i)
            demo_set_color(std::uint8_t(i), start_palette[i]);
        mem.palette_writes.clear();
        mem.events.clear();
        // This is where the approach leaves the large figure, and the flash grows from its centre.
        scene.large_figure = {412, 344, 8};
    }
};

TEST_F(Flash, GrowsFromTheFigureCentreToTheWholeScreen)
{
    std::vector<int> lit;   // pixels of colour 13 at each flash present
    mem.keep_frame = [&lit](std::uint32_t index) {
        if (index < 128)
            lit.push_back(std::count(back_buffer, back_buffer + 800 * 600, 13));
        return index == 2;
    };
    demo_flash();
    // 128 frames of growth, one full-screen fill, 48 of the vertical wipe and 70 of the horizontal
    // one: 247 presents, the last with index 246.
    ASSERT_EQ(mem.presents.size(), 128u + 1 + 48 + 70);
    EXPECT_EQ(lit[0], 0);
    EXPECT_EQ(lit[1], 0);
    EXPECT_EQ(lit[2], 1);
    EXPECT_EQ(mem_pixel(mem.presents[2], 412, 344), 13);
    EXPECT_LT(lit[122], 704 * 481);
    for (int f = 123; f < 128; ++f)
        EXPECT_EQ(lit[std::size_t(f)], 704 * 481) << "frame " << f;
    // The lit area may stand still from one frame to the next but must not shrink.
    EXPECT_TRUE(std::is_sorted(lit.begin(), lit.end()));
}

TEST_F(Flash, WipesLeaveThe8By9Dot)
{
    // The fill, the end of the vertical wipe at 176 and the end of the horizontal wipe.
    mem.keep_frame = [](std::uint32_t index) { return index == 128 || index == 128 + 48 || index == 246; };
    demo_flash();
    // The full-screen fill: the logical screen colour 13, the rest of the mode 14.
    const mem_present& fill = mem.presents[128];
    EXPECT_EQ(std::count(fill.frame.begin(), fill.frame.end(), 13), 704 * 481);
    EXPECT_EQ(std::count(fill.frame.begin(), fill.frame.end(), 14), 800 * 600 - 704 * 481);
    // After the vertical wipe a band of rows 236 to 244.
    const mem_present& band = mem.presents[128 + 48];
    // The vertical wipe takes 236 rows above the band, 0 to 235, and 236 below it, 245 to 480,
    // which leaves 9 of the 481.
    EXPECT_EQ(std::count(band.frame.begin(), band.frame.end(), 13), 704 * 9);
    EXPECT_EQ(mem_pixel(band, 0, 236), 13);
    EXPECT_EQ(mem_pixel(band, 703, 244), 13);
    const mem_present& last = mem.presents[246];
    int dot = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // The horizontal wipe takes 350 columns on the left and 346 on the right of the 704,
            // which leaves 8.
            const bool inside = x >= 350 && x <= 357 && y >= 236 && y <= 244;
            EXPECT_EQ(mem_pixel(last, x, y), inside ? 13 : 14) << x << ", " << y;
            dot += inside;
        }
    EXPECT_EQ(dot, 72);
}

TEST_F(Flash, PaletteStepsAndWaits)
{
    demo_flash();
    // Frame by frame: entry 0 once the flash is past 64, entry 16 always, a ridge entry at its frames.
    const std::map<int, std::pair<int, std::array<int, 6>>> ridge = {
        {25, {9, {10, 20, 35, 40, 80, 140}}},  {40, {10, {10, 35, 45, 40, 140, 180}}},
        {55, {9, {15, 25, 40, 60, 100, 160}}}, {70, {10, {15, 40, 50, 60, 160, 200}}},
        {85, {9, {20, 30, 50, 80, 120, 200}}}, {100, {10, {20, 30, 63, 80, 120, 255}}},
        {115, {9, {30, 40, 63, 120, 160, 255}}},
    };
    std::vector<mem_palette_write> expected;
    // The order of the pushes matters, as the writes are compared one by one: within a frame entry
    // 0 comes first, then entry 16, then the ridge entry.
    for (int f = 0; f < 128; ++f) {
        if (f > 64) {
            const std::uint8_t v = in_units(f - 64, 4 * (f - 64));
            expected.push_back({0, 0, v, v, v});
        }
        const std::uint8_t v = in_units(f / 2, 2 * f);
        expected.push_back({0, 16, v, v, v});
        if (const auto r = ridge.find(f); r != ridge.end()) {
            const auto& c = r->second.second;
            const int o = sdl_form() ? 3 : 0;
            expected.push_back({0, std::uint8_t(r->second.first), std::uint8_t(c[std::size_t(o)]),
                                std::uint8_t(c[std::size_t(o + 1)]), std::uint8_t(c[std::size_t(o + 2)])});
        }
    }
    // The fade of entry 13 runs from 63 down to 0 inclusive, so it has 64 steps and ends in black.
    for (int step = 0; step < 64; ++step) {
        const std::uint8_t v = in_units(63 - step, 4 * (63 - step));
        expected.push_back({0, 13, v, v, v});
    }
    ASSERT_EQ(mem.palette_writes.size(), expected.size());
    // 63 writes to entry 0 for frames 65 to 127, 128 to entry 16, 7 to the ridges and 64 for the
    // fade.
    EXPECT_EQ(expected.size(), 262u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const mem_palette_write& w = mem.palette_writes[i];
        const mem_palette_write& e = expected[i];
        EXPECT_TRUE(w.index == e.index && w.r == e.r && w.g == e.g && w.b == e.b)
            << "write " << i << ": entry " << int(w.index) << " = " << int(w.r) << ", " << int(w.g) << ", " << int(w.b);
    }
    EXPECT_EQ(mem.palette[0], (mem_rgb{in_units(63, 252), in_units(63, 252), in_units(63, 252)}));
    EXPECT_EQ(mem.palette[16], (mem_rgb{in_units(63, 254), in_units(63, 254), in_units(63, 254)}));
    ASSERT_EQ(mem.waits.size(), 66u);
    EXPECT_EQ(mem.waits.front().ms, 500u);
    EXPECT_EQ(mem.waits.back().ms, 2100u);
    for (std::size_t i = 1; i <= 64; ++i)
        EXPECT_EQ(mem.waits[i].ms, 15u);
    // 500 + 64 * 15 + 2100. With 66 waits for 247 presents, the frames of the flash do not each
    // have one.
    EXPECT_EQ(mem_total_wait_ms(), 3560u);
}

TEST_F(DemoDisplay, CreditsPagePrintsTenLinesAndFadesThemInAndOut)
{
    const std::uint8_t white = in_units(63, 252);
    gfx_set_color(0, white, white, white);   // as the flash leaves it
    // The page starts on a screen full of colour 13, so the counts of 0 below show that the
    // credits clear it themselves.
    gfx_clear(13, 0);
    mem.palette_writes.clear();
    mem.keep_frame = [](std::uint32_t) { return true; };
    demo_credits();
    ASSERT_EQ(mem.presents.size(), 3u);
    EXPECT_EQ(mem.palette_writes[0].index, 0);
    EXPECT_EQ(mem.palette_writes[0].r, 0);
    EXPECT_EQ(mem.palette_writes[1].index, 8);
    EXPECT_EQ(mem.palette_writes[1].r, in_units(63, 255));
    // Two writes set up entries 0 and 8, then 64 steps fade in and 64 fade out.
    EXPECT_EQ(mem.palette_writes.size(), 2u + 128);

    const mem_present& cleared = mem.presents[0];
    EXPECT_EQ(std::count(cleared.frame.begin(), cleared.frame.end(), 0), 800 * 600);
    EXPECT_EQ(cleared.palette[0], (mem_rgb{0, 0, 0}));
    // The page is presented once, while its colour is still black, after the first fade step's wait.
    const mem_present& page = mem.presents[1];
    EXPECT_EQ(page.palette[8], (mem_rgb{0, 0, 0}));
    EXPECT_EQ(page.time_ms, 15u);
    for (int line = 0; line < 10; ++line) {
        int lit = 0, leftmost = 800;
        for (int y = 48 * line; y < 48 * line + 16; ++y)
            for (int x = 0; x < 800; ++x)
                if (mem_pixel(page, x, y) == 8) {
                    ++lit;
                    leftmost = std::min(leftmost, x);
                }
        EXPECT_GT(lit, 20) << "line " << line + 1;
        // The first glyph must have a pixel in the first 8 columns, the width of one character
        // cell, so no line is indented.
        EXPECT_LT(leftmost, 8) << "line " << line + 1;
    }
    EXPECT_EQ(std::count(page.frame.begin(), page.frame.end(), 8) + std::count(page.frame.begin(), page.frame.end(), 0),
              800 * 600);
    EXPECT_EQ(cursor_y, 480);
    EXPECT_EQ(cursor_x, 0);
    const mem_present& end = mem.presents[2];
    EXPECT_EQ(std::count(end.frame.begin(), end.frame.end(), 0), 800 * 600);
    EXPECT_EQ(mem_total_wait_ms(), 4920u);
    EXPECT_EQ(mem.palette[8], (mem_rgb{0, 0, 0}));
}

using Scroller = DemoDisplay;

// The rows and columns of the lit pixels of a frame, or an empty box.
struct box {
    // The starting values lie outside the screen on the wrong sides, so the first lit pixel
    // replaces all four. A right edge still at -1 therefore means that nothing was lit.
    int left = 800, top = 600, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};
box lit_box(const std::uint8_t* frame)
{
    box b;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (frame[y * 800 + x] != 0)
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    return b;
}

TEST_F(Scroller, RunsTheGreetingsIn1991FramesBetweenTheBands)
{
    std::vector<box> boxes;
    mem.keep_frame = [&boxes](std::uint32_t index) {
        // Scanning all presents would be slow, so the start, the end and one in seven are
        // measured. The others get an empty box, which keeps the index equal to the present and is
        // skipped below.
        if (index <= 30 || index % 7 == 0 || index >= 1980)
            boxes.push_back(lit_box(back_buffer));
        else
            boxes.push_back(box{});
        return false;
    };
    demo_scroller();
    // 181 characters of 22 columns are 3982 pixels, at 2 pixels a frame 1991 frames.
    ASSERT_EQ(mem.presents.size(), 1991u);
    ASSERT_EQ(mem.palette_writes.size(), 15u);
    for (int i = 1; i <= 15; ++i) {
        const mem_palette_write& w = mem.palette_writes[std::size_t(i - 1)];
        EXPECT_EQ(w.index, i);
        EXPECT_EQ(w.r, in_units(4 * i, 16 * i));
        EXPECT_EQ(w.g, w.r);
        EXPECT_EQ(w.b, in_units(63, 255));
    }
    EXPECT_EQ(mem.waits.size(), 0u);
    // Offset 44 draws the G under the right band; from offset 46 it shows at column 680.
    EXPECT_TRUE(boxes[0].empty());
    EXPECT_TRUE(boxes[22].empty());
    EXPECT_FALSE(boxes[23].empty());
    // At present 23 the offset is 46, so character 32 stands at 22 + 22 * 32 - 46 = 680. Only
    // columns 680 and 681 are left of the band; one present earlier it stood at 682, fully
    // covered.
    EXPECT_GE(boxes[23].left, 680);
    EXPECT_LE(boxes[23].right, 681);
    EXPECT_TRUE(boxes[1990].empty());
    // The wave lifts the glyph tops between rows 187 and 271; bands hide columns 0 to 21 and 682 to 703.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].empty())
            continue;
        // The sine peaks at 255 and 255 / 6 is 42, so tops lie between 229 - 42 and 229 + 42. The
        // 15 added below are the remaining rows of a glyph.
        EXPECT_GE(boxes[i].top, 187) << "present " << i;
        EXPECT_LE(boxes[i].bottom, 271 + 15) << "present " << i;
        EXPECT_GE(boxes[i].left, 22) << "present " << i;
        EXPECT_LE(boxes[i].right, 681) << "present " << i;
    }
}

TEST_F(Scroller, EachCharacterRidesTheWaveWithoutAJump)
{
    // Character k stands at column 22 + 22 k - offset with the wave angle 2 offset - 22 k.
    const std::uint32_t chosen[] = {23, 30, 999, 1000, 1001, 1010};
    mem.keep_frame = [&chosen](std::uint32_t index) { return std::count(std::begin(chosen), std::end(chosen), index) > 0; };
    demo_scroller();
    for (const std::uint32_t index : chosen) {
        const int offset = 2 * int(index);
        gfx_clear(0, 0);
        // The first character drawn has a column of 22 less the remainder of the offset by 22, so
        // from 1 to 22 and never negative. With offset 46 it is character 2 at column 20. The
        // limit of 181 stops at the end of the text.
        for (int k = offset / 22; k < std::min(offset / 22 + 31, 181); ++k) {
            const char glyph[2] = {greetings_text[k], '\0'};
            const int column = 22 + 22 * k - offset;
            // The angle leaves the range 0 to 359 on both sides: with offset 46, character 32 has
            // 92 - 704 = -612.
            const int lift = sine_lookup(2 * offset - 22 * k) / 6;
            gfx_text(glyph, std::uint16_t(column), std::uint16_t(229 - lift), std::uint16_t(15 - column / 50), 0, 0);
        }
        // The bands go on last, since they have to cover the glyphs that are partly outside
        // columns 22 to 681.
        gfx_fill_rect_raw(0, 0, 22, 481, 0, 0);
        gfx_fill_rect_raw(682, 0, 22, 481, 0, 0);
        EXPECT_EQ(mem_hash(back_buffer, vid_settings.frame_size), mem.presents[index].frame_hash) << "present " << index;
    }
}

TEST_F(Scroller, FrameColoursAndLiftsEachCell)
{
    gfx_clear(0, 0);
    // Each further cell stands 22 columns to the right with an angle 22 degrees smaller, so B is
    // at column 44 with 90 - 22 = 68.
    sine_scroller_frame("AB", 0, 6, 90, 22, 229, 704, 0);
    std::vector<std::uint8_t> drawn(back_buffer, back_buffer + vid_settings.frame_size);
    gfx_clear(0, 0);
    gfx_text("A", 22, 229 - 255 / 6, 15, 0, 0);                // 15 - 22 / 50
    gfx_text("B", 44, std::uint16_t(229 - 237 / 6), 15, 0, 0);  // sine 68 degrees is 237
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), back_buffer));

    // A negative wave divides towards zero: -255 / 6 is -42; far right the colour is 2.
    gfx_clear(0, 0);
    // The start angle is chosen so that character 30, at column 22 + 22 * 30 = 682, gets exactly
    // 270 degrees. Its top is then 229 + 42 = 271 and its colour 15 - 682 / 50 = 2.
    sine_scroller_frame("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 0, 6, 270 + 22 * 30, 22, 229, 704, 0);
    std::vector<std::uint8_t> right(back_buffer, back_buffer + vid_settings.frame_size);
    gfx_clear(0, 0);
    gfx_text("M", 682, 271, 2, 0, 0);
    // Only the 8 columns of that one glyph are compared, because the other characters are not in
    // the rebuilt frame.
    for (int y = 0; y < 600; ++y)
        for (int x = 682; x < 690; ++x)
            ASSERT_EQ(right[std::size_t(y * 800 + x)], back_buffer[y * 800 + x]) << x << ", " << y;
    EXPECT_EQ(mem.presents.size(), 0u);
}

TEST_F(Scroller, EmptyTextAndSparseRedraws)
{
    sine_scroller("", 0, 229, 6, 2, 1);
    EXPECT_EQ(mem.presents.size(), 0u);
    EXPECT_EQ(std::count(back_buffer, back_buffer + vid_settings.frame_size, 0), 800 * 600);
    // Three characters take 33 iterations of 2 pixels; every fourth pixel offset is presented.
    sine_scroller("ABC", 0, 229, 6, 2, 4);
    // The offsets run 0, 2 and so on to 64; those divisible by 4 are 0 to 64 in steps of 4, which
    // is 17.
    EXPECT_EQ(mem.presents.size(), 17u);
    mem.presents.clear();
    sine_scroller("ABC", 0, 229, 6, 2, 1);
    EXPECT_EQ(mem.presents.size(), 33u);
}

using Picture = DemoDisplay;

TEST_F(Picture, RevealDrawsEachBlockOnceThenTheFadeEndsNextToBlack)
{
    // 0xEE marks pixels not yet drawn, so the number of others is the area revealed so far.
    gfx_clear(0xEE, 0);
    std::vector<int> shown;
    mem.keep_frame = [&shown](std::uint32_t index) {
        shown.push_back(int(800 * 600 - std::count(back_buffer, back_buffer + 800 * 600, 0xEE)));
        return index == 119;
    };
    std::srand(seed);
    demo_picture();
    ASSERT_EQ(mem.presents.size(), 120u);
    // The area has to grow by one whole block at each present. A block drawn twice would leave the
    // count standing still. 120 blocks of 48 by 48 fill 576 by 480 pixels.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], int(i + 1) * 48 * 48) << "present " << i;
    const mem_present& whole = mem.presents[119];
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool inside = x >= 64 && x < 640 && y < 480;
            // A picture pixel becomes a square of 4 by 4, and the picture starts at column 64;
            // outside it the old screen must remain.
            ASSERT_EQ(mem_pixel(whole, x, y), inside ? picture_pixel(picture, (x - 64) / 4, y / 4) : 0xEE)
                << x << ", " << y;
        }

    // The grey ramp, then 63 levels of 16 entries.
    ASSERT_EQ(mem.palette_writes.size(), 16u + 63 * 16);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t v = in_units(4 * i, 16 * i);
        EXPECT_EQ(mem.palette_writes[std::size_t(i)].r, v);
        EXPECT_EQ(mem.palette_writes[std::size_t(16 + i)].r, v);   // level 63 is the ramp itself
    }
    for (const mem_palette_write& w : mem.palette_writes) {
        if (w.index == 0) {
            EXPECT_EQ(w.r, 0);
        }
    }
    const int last_dos[16] = {};
    // The fade stops at level 1, not 0. An entry of 16 * i scaled by 1 / 63 still gives 1 from
    // entry 4, 2 from entry 8 and 3 from entry 12, while in DOS units the largest, 60 / 63, is
    // already 0.
    const int last_sdl[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mem.palette[std::size_t(i)], (mem_rgb{in_units(last_dos[i], last_sdl[i]), in_units(last_dos[i], last_sdl[i]),
                                                       in_units(last_dos[i], last_sdl[i])}))
            << "entry " << i;
    ASSERT_EQ(mem.waits.size(), 64u);
    EXPECT_EQ(mem.waits[0].ms, 2500u);
    EXPECT_EQ(mem_total_wait_ms(), 2500u + 63 * 20);
}

TEST_F(Picture, ShuffleTakes1200Draws)
{
    // Seeding directly before the call gives the count of draws a known starting point. The number
    // is 10 for each of the 120 blocks.
    std::srand(seed);
    picture_reveal(picture, 64, 0);
    EXPECT_EQ(draws_since(seed), 1200);
}

}  // namespace
