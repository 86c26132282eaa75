// web_flash_test.cpp -- when the demo's screen is bright, on the reference timeline the page keeps to:
// the whole demo on the memory back-end in tribute-sdl's form (the page's), the lit screen's mean
// brightness through every present and palette write. It is at or above half brightness once only, in
// the flash, and the page's notice gives that stretch to the tenth of a second, widened outwards.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo.h"
#include "gfx.h"
#include "memory_backend.h"
#include "vid_colour.h"

namespace {

// How many lit pixels of a present hold each palette index.
using index_counts = std::array<std::uint32_t, 256>;

struct shown_frame {
    std::int64_t ticks;
    index_counts counts;
};

// A palette component in 8-bit units, whichever unit the build writes, as light: sRGB's curve undone,
// 0 to 1.
double linear(std::uint8_t v)
{
    const double c = (vid_build.palette_column == 0 ? vid_dac_to_8bit(v) : v) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The lit screen's mean relative luminance, 0 (black) to 1 (white): the light the screen gives, as
// the guidance on flashes measures it, not the mean of its component values (a mid grey of 128 gives
// a fifth of white's light).
double brightness(const index_counts& counts, const mem_palette& palette)
{
    double sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i])
            sum += counts[i] * (0.2126 * linear(palette[i][0]) + 0.7152 * linear(palette[i][1]) +
                                0.0722 * linear(palette[i][2]));
    return sum / (double(gfx_logical_width) * gfx_logical_height);
}

// A stretch of the run, in ticks from the mode set, during which the screen is bright.
struct stretch {
    std::int64_t from, to;
};

class Flash : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mem_reset();
        mem.hash_frames = false;
        mem.on_present = [](const mem_present& p, const std::uint8_t* frame) {
            shown_frame f{p.ticks, {}};
            for (int y = 0; y < gfx_logical_height; ++y)
                for (int x = 0; x < gfx_logical_width; ++x)
                    ++f.counts[frame[std::size_t(y) * mem.width + std::size_t(x)]];
            frames.push_back(f);
        };
        testing::internal::CaptureStdout();
        demo_scenes();
        testing::internal::GetCapturedStdout();
        // Every moment the screen changes: a present (shown at its tick, with the palette as it stands)
        // or a palette write (shown from its tick, which the page paints at the start of the wait that
        // follows it). Writes at a present's tick are made before it.
        std::size_t w = 0;
        mem_palette palette{};
        const index_counts* counts = nullptr;
        bool bright = false;
        auto look = [&](std::int64_t at) {
            const bool now = counts && brightness(*counts, palette) >= 0.5;
            if (now && !bright)
                bright_stretches.push_back({at, at});
            if (!now && bright)
                bright_stretches.back().to = at;
            bright = now;
        };
        for (const shown_frame& f : frames) {
            for (; w < mem.palette_writes.size() && mem.palette_writes[w].ticks < f.ticks; ++w) {
                const mem_palette_write& p = mem.palette_writes[w];
                palette[p.index] = {p.r, p.g, p.b};
                look(p.ticks);
            }
            for (; w < mem.palette_writes.size() && mem.palette_writes[w].ticks == f.ticks; ++w) {
                const mem_palette_write& p = mem.palette_writes[w];
                palette[p.index] = {p.r, p.g, p.b};
            }
            counts = &f.counts;
            look(f.ticks);
        }
        for (; w < mem.palette_writes.size(); ++w) {
            const mem_palette_write& p = mem.palette_writes[w];
            palette[p.index] = {p.r, p.g, p.b};
            look(p.ticks);
        }
        run_end = mem.timeline.now;
        look(run_end);
    }

    static void TearDownTestSuite()
    {
        mem_reset();
        frames.clear();
        bright_stretches.clear();
    }

    static std::vector<shown_frame> frames;
    static std::vector<stretch> bright_stretches;
    static std::int64_t run_end;
};

std::vector<shown_frame> Flash::frames;
std::vector<stretch> Flash::bright_stretches;
std::int64_t Flash::run_end = 0;

std::string read_file(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A time on the timeline in seconds to one decimal, rounded down (from) or up (to).
std::string tenths(std::int64_t ticks, bool up)
{
    const double tenth = double(ticks) / (vid_ticks_per_second / 10);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", (up ? std::ceil(tenth) : std::floor(tenth)) / 10);
    return text;
}

TEST_F(Flash, TheScreenIsBrightOnceOnlyInTheFlash)
{
    ASSERT_EQ(bright_stretches.size(), 1u) << "bright " << bright_stretches.size() << " times";
    const stretch& s = bright_stretches.front();
    std::printf("at or above half brightness from %.3f s to %.3f s on the reference timeline (run %.3f s)\n",
                vid_ticks_to_seconds(s.from), vid_ticks_to_seconds(s.to), vid_ticks_to_seconds(run_end));
    // Within the flash and wipes, which start 2875055 ticks after the mode set in this form.
    EXPECT_GT(s.from, 2875055);
    EXPECT_LT(s.to - s.from, 2 * vid_ticks_per_second);
}

TEST_F(Flash, ThePageGivesTheFlashsTime)
{
    ASSERT_EQ(bright_stretches.size(), 1u);
    const stretch& s = bright_stretches.front();
    const std::string said = "from " + tenths(s.from, false) + " s to " + tenths(s.to, true) + " s in";
    const std::string page = read_file(TRIBUTE_WEB_INDEX_HTML);
    ASSERT_FALSE(page.empty()) << TRIBUTE_WEB_INDEX_HTML;
    EXPECT_NE(page.find("Contains one bright full-screen flash, " + said), std::string::npos)
        << "the page should say: " << said;
}

}  // namespace
