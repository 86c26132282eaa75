// cards_test.cpp -- start-up (and its reset of the scene state), the title cards and the end, in the form of the
// build this test links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "demo.h"
#include "gfx.h"
#include "memory_backend.h"

namespace {

// Chooses between the two sets of expectations below: 6-bit colour values for one form of the
// build, 8-bit values for the other.
const bool sdl_form = vid_build.palette_column == 1;

std::uint8_t full(std::uint8_t dos, std::uint8_t sdl) { return sdl_form ? sdl : dos; }

struct card {
    std::uint16_t in_delay, hold, out_delay;
    // 64 fade-in waits, the hold and 64 fade-out waits. For the first card that is 64 x 40 + 1000
    // + 64 x 10 = 4200.
    std::uint64_t length_ms;
};
const card cards[3] = {{40, 1000, 10, 4200}, {16, 2100, 10, 3764}, {16, 1500, 10, 3164}};

class Cards : public ::testing::Test {
protected:
    void SetUp() override
    {
        mem_reset();
        // Keeps the pixels of every present, which box_of reads after the cards have finished.
        mem.keep_frame = [](std::uint32_t) { return true; };
        demo_start_up();
        // Counted between start-up and the cards, so that start-up's palette writes can be told
        // from the fades that follow.
        palette_writes_at_start = mem.palette_writes.size();
        demo_title_cards();
    }
    void TearDown() override { vid_shutdown(); }
    std::size_t palette_writes_at_start = 0;

    // Bounding box of the pixels of colour c in a kept present.
    static std::array<int, 5> box_of(const mem_present& p, std::uint8_t c)
    {
        // Left, top, right, bottom and pixel count, with all four bounds inclusive. The start
        // values form an inverted box that the first match replaces; if the colour is absent they
        // remain, with a count of 0.
        std::array<int, 5> b{1 << 30, 1 << 30, -1, -1, 0};
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (mem_pixel(p, x, y) == c) {
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y), b[4] + 1};
                }
        return b;
    }
};

TEST_F(Cards, StartPaletteIsLoadedInIndexOrder)
{
    ASSERT_EQ(palette_writes_at_start, 15u);
    const std::uint8_t expected[15][3] = {
        {0, 0, 0}, {8, 8, 8}, {16, 16, 16}, {24, 24, 24}, {32, 32, 32}, {40, 40, 40}, {48, 48, 48},
        {56, 56, 56}, {63, 63, 63}, {5, 15, 30}, {5, 30, 40}, {63, 0, 0}, {20, 50, 60}, {60, 60, 60}, {0, 0, 0}};
    // Written out rather than computed from the table above, because no single factor fits: 8
    // becomes 32, but both 60 and 63 become 255.
    const std::uint8_t expected_sdl[15][3] = {
        {0, 0, 0}, {32, 32, 32}, {64, 64, 64}, {96, 96, 96}, {128, 128, 128}, {160, 160, 160},
        {192, 192, 192}, {224, 224, 224}, {255, 255, 255}, {20, 60, 120}, {20, 120, 160}, {255, 0, 0},
        {80, 200, 240}, {255, 255, 255}, {0, 0, 0}};
    for (int i = 0; i < 15; ++i) {
        const mem_palette_write& w = mem.palette_writes[std::size_t(i)];
        const auto& e = sdl_form ? expected_sdl[i] : expected[i];
        EXPECT_EQ(w.index, i);
        EXPECT_EQ(w.r, e[0]) << i;
        EXPECT_EQ(w.g, e[1]) << i;
        EXPECT_EQ(w.b, e[2]) << i;
    }
}

TEST_F(Cards, EachCardFadesEntry8In64StepsEachWay)
{
    // The 15 start-up writes come first, then 128 for each card, 399 in all. It is an assertion
    // because the loop indexes up to the last of them.
    ASSERT_EQ(mem.palette_writes.size(), 15u + 3 * 128);
    for (int c = 0; c < 3; ++c) {
        for (int step = 0; step < 128; ++step) {
            const mem_palette_write& w = mem.palette_writes[15 + std::size_t(c * 128 + step)];
            // Rises from 0 to 63 over steps 0 to 63, then falls from 63 at step 64 to 0 at step
            // 127, so the peak is written twice in a row.
            const int v = step < 64 ? step : 127 - step;
            EXPECT_EQ(w.index, 8);
            // The 8-bit form scales each step by 4, so its fade peaks at 252 and not at the 255
            // that start-up loads into this entry.
            EXPECT_EQ(w.r, full(std::uint8_t(v), std::uint8_t(4 * v))) << "card " << c + 1 << " step " << step;
            EXPECT_TRUE(w.r == w.g && w.g == w.b);
        }
    }
    EXPECT_EQ(mem.palette[8], (mem_rgb{0, 0, 0}));
}

TEST_F(Cards, WaitsAreTheFadeStepsAndTheHold)
{
    ASSERT_EQ(mem.waits.size(), 3u * 129);
    std::uint64_t total = 0;
    for (int c = 0; c < 3; ++c) {
        std::uint64_t length = 0;
        for (int i = 0; i < 129; ++i) {
            const std::uint32_t ms = mem.waits[std::size_t(c * 129 + i)].ms;
            // Waits 0 to 63 belong to the fade in, wait 64 is the hold and waits 65 to 128 belong
            // to the fade out.
            const std::uint32_t expected = i < 64 ? cards[c].in_delay : i == 64 ? cards[c].hold : cards[c].out_delay;
            EXPECT_EQ(ms, expected) << "card " << c + 1 << " wait " << i;
            length += ms;
        }
        EXPECT_EQ(length, cards[c].length_ms);
        total += length;
    }
    EXPECT_EQ(total, 11128u);
}

TEST_F(Cards, PresentsShowEachCardThenTheClearedScreen)
{
    // Two presents a card: even indices show the card's text, odd ones the cleared screen after
    // it.
    ASSERT_EQ(mem.presents.size(), 6u);
    // Card 1: tribute-dos shows it white at once; tribute-sdl only after the first step's 40 ms, black.
    const mem_present& first = mem.presents[0];
    EXPECT_EQ(first.time_ms, sdl_form ? 40u : 0u);
    EXPECT_EQ(first.palette[8], sdl_form ? (mem_rgb{0, 0, 0}) : (mem_rgb{63, 63, 63}));
    const auto b1 = box_of(first, 8);
    EXPECT_GE(b1[0], 187);
    EXPECT_LT(b1[2], 187 + 15 * 8);
    EXPECT_GE(b1[1], 216);
    EXPECT_LT(b1[3], 216 + 16);
    // An absent colour would satisfy the four bounds above with its inverted box, so the count is
    // what proves that text was drawn.
    EXPECT_GT(b1[4], 100);

    // Each card ends with a cleared, presented screen; cards 2 and 3 show while entry 8 is black.
    const std::uint64_t ends[3] = {4200, 4200 + 3764, 11128};
    for (int c = 0; c < 3; ++c) {
        const mem_present& cleared = mem.presents[std::size_t(2 * c + 1)];
        EXPECT_EQ(cleared.time_ms, ends[c]);
        // All 800 x 600 pixels have colour 0, so nothing of the card is left behind.
        EXPECT_EQ(box_of(cleared, 0)[4], 480000);
    }
    // Left, top, right and bottom bounds of each card's lines: the widest line ends at 198 + 14 x 8.
    const std::array<int, 4> card_boxes[2] = {{154, 144, 310, 360 + 16}, {143, 168, 310, 312 + 16}};
    for (int c = 1; c < 3; ++c) {
        const mem_present& shown = mem.presents[std::size_t(2 * c)];
        // Each later card is presented at the very time the one before was cleared, with no wait
        // between them.
        EXPECT_EQ(shown.time_ms, ends[c - 1]);
        EXPECT_EQ(shown.palette[8], (mem_rgb{0, 0, 0}));
        const auto b = box_of(shown, 8);
        const auto& e = card_boxes[c - 1];
        EXPECT_GE(b[0], e[0]);
        EXPECT_GE(b[1], e[1]);
        EXPECT_LT(b[2], e[2]);
        EXPECT_LT(b[3], e[3]);
    }
}

// Compares field by field, so any padding in the struct has no say in the result.
bool same_figure(const figure& a, const figure& b) { return a.x == b.x && a.y == b.y && a.size == b.size; }

TEST(DemoStartUp, PutsTheSceneStateBackToItsStart)
{
    // As a run leaves it: a field and ridges set up, the speeds stopped, the figures met, a ridge found.
    std::srand(7);
    // Start-up must have something to undo: on an untouched scene the comparisons below could pass
    // even if it reset nothing.
    flight_set_up();
    scene.star_speed = scene.far_ridge_speed = scene.near_ridge_speed = 0;
    scene.highest_ridge = 220;
    scene.large_figure = {412, 344, 8};
    for (figure& e : scene.escorts)
        e = {411, 344, 2};
    mem_reset();
    demo_start_up();
    // The arrays are compared byte for byte with scene_start, so this test follows a change to the
    // start values without an edit.
    EXPECT_EQ(std::memcmp(scene.stars, scene_start.stars, sizeof scene.stars), 0);
    EXPECT_EQ(std::memcmp(scene.far_ridge, scene_start.far_ridge, sizeof scene.far_ridge), 0);
    EXPECT_EQ(std::memcmp(scene.near_ridge, scene_start.near_ridge, sizeof scene.near_ridge), 0);
    EXPECT_EQ(scene.star_speed, scene_start.star_speed);
    EXPECT_EQ(scene.far_ridge_speed, scene_start.far_ridge_speed);
    EXPECT_EQ(scene.near_ridge_speed, scene_start.near_ridge_speed);
    EXPECT_EQ(scene.highest_ridge, scene_start.highest_ridge);
    EXPECT_TRUE(same_figure(scene.large_figure, scene_start.large_figure));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_figure(scene.escorts[i], scene_start.escorts[i])) << "escort " << i;
    // This test has no fixture to close the display, so it does so itself.
    vid_shutdown();
}

TEST(DemoEnd, ClosingMessageComesAfterShutdownAndNothingElse)
{
    mem_reset();
    demo_start_up();
    // Capturing begins after start-up, so the exact comparison below covers only what demo_end
    // prints.
    testing::internal::CaptureStdout();
    demo_end();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "This was a PC-version for debugging [Kestr->TK]\n"
              "First presented on Drevon 2005 demoparty in Czech Republic.\n");
    // demo_end shuts the display down itself, which is why this test does not; a second call here
    // would break the count of one.
    EXPECT_EQ(mem.shutdown_calls, 1);
    EXPECT_EQ(mem.calls_after_shutdown, 0);
}

}  // namespace
