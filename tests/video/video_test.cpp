// video_test.cpp -- the export's parts that know no demo: frame instants and clips on the reference
// timeline, the screen's conversion to each raw layout, and buffers brought up to date row by row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "video_convert.h"
#include "video_frames.h"
#include "video_parts.h"
#include "video_progress.h"

namespace {

constexpr std::int64_t second = vid_ticks_per_second;

TEST(VideoClips, ReadsSecondsAndRefusesWhatIsNotAClip)
{
    std::vector<video_clip> clips;
    std::string error;
    ASSERT_TRUE(video_parse_clips("12-15.5", clips, error)) << error;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].start, 12 * second);
    EXPECT_EQ(clips[0].end, 15 * second + second / 2);
    // A retrace's instant written to nine decimals is that instant.
    ASSERT_TRUE(video_parse_clips("0.014285714-1,20-23", clips, error)) << error;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].start, vid_ticks_per_retrace);
    EXPECT_EQ(clips[1].start, 20 * second);
    for (const char* bad : {"", "12", "-3", "3-", "a-b", "5-4", "4-4", "1.2.3-5", "1-2,2-3x", "5-6,1-2", "1-3,2-4", "1e3-2e3",
                            // Numbers that would overflow the ticks are no clips, whatever the run's length.
                            "99999999999999999999-5", "0-99999999999999999999", "1234567890-1234567891",
                            "1.1234567891-2", ".-1", "1-2,"}) {
        error.clear();
        EXPECT_FALSE(video_parse_clips(bad, clips, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(VideoClips, CutAtTheRunsEndAndRefusedPastIt)
{
    struct row {
        std::int64_t start, end;
        bool taken;
        const char* says;   // the refusal's words
    };
    const std::int64_t length = 87 * second + 2200;   // 87.031428... s, printed 87.031
    const row rows[] = {
        {10 * second, length, true, ""},
        {10 * second, 87 * second + 2240, true, ""},   // 87.032: past the end by less than a millisecond, cut
        {10 * second, 100 * second, false, "ends at 100.000 s, after the demo's end at 87.031 s"},
        {10 * second, 87 * second + 2300, false, "ends at"},
        {88 * second, 90 * second, false, "starts at 88.000 s, after the demo's end"},
        {length, length + 1, false, "starts at"},
    };
    for (const row& r : rows) {
        std::vector<video_clip> clips = {{0, second}, {r.start, r.end}};
        std::string error;
        EXPECT_EQ(video_fit_clips(clips, length, error), r.taken) << r.start << "-" << r.end;
        if (r.taken)
            EXPECT_EQ(clips[1].end, std::min(r.end, length));
        else
            EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
}

TEST(VideoFrames, CountAndInstantsAtTheRate)
{
    struct row {
        std::int64_t start, end;
        int fps;
        std::int64_t frames;
    };
    // A frame at the start and every 1/fps after it while before the end: ceil(span x fps).
    const row rows[] = {
        {0, second, 70, 70},       {0, second + 1, 70, 71},  {0, 6092200, 70, 6093}, {0, 6092200, 60, 5222},
        {0, 6092200, 10, 871},     {5, 6, 70, 1},            {0, 999, 70, 1},        {0, 1000, 70, 1},
        {0, 1001, 70, 2},
    };
    for (const row& r : rows)
        EXPECT_EQ(video_clip_frames({r.start, r.end}, r.fps), r.frames) << r.end << " at " << r.fps;

    video_frames f;
    video_frames_start(f, 60, {{0, second}, {10 * second, 10 * second + 1}});
    EXPECT_EQ(f.total, 61);
    // Frame 1 at 60 fps is at 1166.67 ticks: an event at 1166 is shown by it, one at 1167 is not.
    video_frames_step(f);
    EXPECT_TRUE(video_frames_due_before(f, 1167));
    EXPECT_FALSE(video_frames_due_before(f, 1166));
    EXPECT_EQ(video_frames_instant(f), 1166);
    while (f.done < 60)
        video_frames_step(f);
    // The second clip's one frame at its start: anything at its instant is shown, so not due before it.
    EXPECT_EQ(video_frames_instant(f), 10 * second);
    EXPECT_FALSE(video_frames_due_before(f, 10 * second));
    EXPECT_TRUE(video_frames_due_before(f, 10 * second + 1));
    video_frames_step(f);
    EXPECT_FALSE(video_frames_left(f));
    EXPECT_FALSE(video_frames_due_before(f, 1000 * second));
}

TEST(VideoConvert, StudioRangeLumaAndChroma)
{
    EXPECT_EQ(video_ycbcr({0, 0, 0}), (std::array<std::uint8_t, 3>{16, 128, 128}));
    EXPECT_EQ(video_ycbcr({255, 255, 255}), (std::array<std::uint8_t, 3>{235, 128, 128}));
    EXPECT_EQ(video_ycbcr({255, 0, 0}), (std::array<std::uint8_t, 3>{63, 102, 240}));
    EXPECT_EQ(video_ycbcr({0, 0, 255}), (std::array<std::uint8_t, 3>{32, 240, 118}));
}

// A small frame of random indices and a palette of distinct colours.
struct sample {
    int width = 10, height = 6;
    std::vector<std::uint8_t> indices;
    video_palette palette{};
    explicit sample(unsigned seed)
    {
        std::srand(seed);
        for (int i = 0; i < width * height; ++i)
            indices.push_back(std::uint8_t(std::rand() % 5));
        for (int i = 0; i < 256; ++i)
            palette[std::size_t(i)] = {std::uint8_t(i * 40), std::uint8_t(255 - i * 30), std::uint8_t(i * 7 + 3)};
    }
    std::uint8_t at(int x, int y) const { return indices[std::size_t(y * width + x)]; }
};

TEST(VideoConvert, EveryLayoutScalesEachPixelToASquare)
{
    const sample s(7);
    for (int scale : {1, 2, 3, 4}) {
        const int w = s.width * scale, h = s.height * scale;
        std::vector<std::uint8_t> bgra(video_frame_bytes(video_layout::bgra, w, h));
        std::vector<std::uint8_t> pal8(video_frame_bytes(video_layout::pal8, w, h));
        std::vector<std::uint8_t> yuv(video_frame_bytes(video_layout::yuv420p, w, h));
        video_convert(s.indices.data(), s.width, s.height, s.palette, scale, video_layout::bgra, bgra.data());
        video_convert(s.indices.data(), s.width, s.height, s.palette, scale, video_layout::pal8, pal8.data());
        video_convert(s.indices.data(), s.width, s.height, s.palette, scale, video_layout::yuv420p, yuv.data());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t i = s.at(x / scale, y / scale);
                const video_rgb& c = s.palette[i];
                const std::size_t p = std::size_t(y * w + x);
                ASSERT_EQ(bgra[4 * p], c[2]);
                ASSERT_EQ(bgra[4 * p + 1], c[1]);
                ASSERT_EQ(bgra[4 * p + 2], c[0]);
                ASSERT_EQ(bgra[4 * p + 3], 255);
                ASSERT_EQ(pal8[p], i);
                ASSERT_EQ(yuv[p], video_ycbcr(c)[0]) << "scale " << scale;
            }
        // The palette after the indices: blue, green, red, 255.
        const std::uint8_t* table = pal8.data() + std::size_t(w) * std::size_t(h);
        EXPECT_EQ(table[4 * 3], s.palette[3][2]);
        EXPECT_EQ(table[4 * 3 + 2], s.palette[3][0]);
        EXPECT_EQ(table[4 * 3 + 3], 255);
        // At even scales each 2 x 2 chroma block is one source pixel's chroma, unmixed.
        if (scale % 2 == 0) {
            const std::uint8_t* cb = yuv.data() + std::size_t(w) * std::size_t(h);
            const std::uint8_t* cr = cb + std::size_t(w / 2) * std::size_t(h / 2);
            for (int cy = 0; cy < h / 2; ++cy)
                for (int cx = 0; cx < w / 2; ++cx) {
                    const auto ycc = video_ycbcr(s.palette[s.at(2 * cx / scale, 2 * cy / scale)]);
                    ASSERT_EQ(cb[cy * (w / 2) + cx], ycc[1]);
                    ASSERT_EQ(cr[cy * (w / 2) + cx], ycc[2]);
                }
        }
    }
}

// A run of screens: rows changing, palette entries changing, frames coming back; each buffer of a ring
// of three, brought up to date row by row, must equal the whole frame converted afresh.
TEST(VideoScreen, BuffersBroughtUpToDateRowByRowEqualWholeConversions)
{
    for (video_layout layout : {video_layout::yuv420p, video_layout::bgra, video_layout::pal8})
        for (int scale : {1, 2, 3}) {
            sample s(11);
            video_screen screen;
            video_screen_start(screen, s.width, s.height);
            for (int i = 0; i < 256; ++i)
                video_screen_colour(screen, std::uint8_t(i), s.palette[std::size_t(i)]);
            const std::size_t bytes = video_frame_bytes(layout, s.width * scale, s.height * scale);
            std::vector<std::vector<std::uint8_t>> ring(3, std::vector<std::uint8_t>(bytes, 0xEE));
            std::vector<std::vector<std::uint32_t>> held(3);
            std::vector<std::uint8_t> whole(bytes);
            std::srand(99);
            for (int step = 0; step < 60; ++step) {
                const int what = std::rand() % 4;
                if (what == 0) {
                    s.indices[std::size_t(std::rand() % (s.width * s.height))] = std::uint8_t(std::rand() % 5);
                } else if (what == 1) {
                    video_screen_colour(screen, std::uint8_t(std::rand() % 5),
                                        {std::uint8_t(std::rand()), std::uint8_t(std::rand()), std::uint8_t(std::rand())});
                } else if (what == 2) {
                    s.indices[std::size_t(std::rand() % s.width)] ^= 1;   // a change in the first row only
                }
                video_screen_frame(screen, s.indices.data(), std::size_t(s.width));
                const std::size_t b = std::size_t(step % 3);
                video_screen_convert(screen, held[b], scale, layout, ring[b].data());
                video_convert(s.indices.data(), s.width, s.height, screen.palette, scale, layout, whole.data());
                ASSERT_EQ(ring[b], whole) << video_layout_name(layout) << " scale " << scale << " step " << step;
                EXPECT_FALSE(screen.changed);
            }
        }
}

TEST(VideoScreen, ChangedOnlyWhenSomethingDiffers)
{
    video_screen screen;
    video_screen_start(screen, 4, 2);
    std::vector<std::uint8_t> held_frame(8, 0);
    std::vector<std::uint32_t> held;
    std::vector<std::uint8_t> out(video_frame_bytes(video_layout::pal8, 4, 2));
    video_screen_convert(screen, held, 1, video_layout::pal8, out.data());
    video_screen_frame(screen, held_frame.data(), 4);
    video_screen_colour(screen, 3, {0, 0, 0});
    EXPECT_FALSE(screen.changed);
    held_frame[5] = 2;
    video_screen_frame(screen, held_frame.data(), 4);
    EXPECT_TRUE(screen.changed);
    video_screen_convert(screen, held, 1, video_layout::pal8, out.data());
    video_screen_colour(screen, 3, {1, 0, 0});
    EXPECT_TRUE(screen.changed);
}

TEST(VideoProgress, TheLineFitsTheTerminalLeavingItsLastColumn)
{
    struct row {
        int columns;
        bool scene, bar;   // what still fits
    };
    // The counts take 41 columns, the scene 10 more, the bar 3 and at least 10 marks.
    const row rows[] = {{200, true, true}, {80, true, true},  {65, true, true},   {64, true, false}, {52, true, false},
                        {51, false, false}, {20, false, false}, {1, false, false}, {0, false, false}};
    for (const row& r : rows) {
        const std::string line = video_progress_line(1234, 6093, 12.0, "scroller", r.columns);
        EXPECT_LE(line.size(), std::size_t(r.columns > 1 ? r.columns - 1 : 0)) << r.columns << ": " << line;
        EXPECT_EQ(line.find("scroller") != std::string::npos, r.scene) << r.columns << ": " << line;
        EXPECT_EQ(line.find("[#") != std::string::npos, r.bar) << r.columns << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        if (r.columns >= 43) {
            EXPECT_NE(line.find("1234/6093 frames  0:12 elapsed  0:47 left"), std::string::npos) << line;
        }
    }
}

TEST(VideoParts, CutsEvenlyOrAtANearbySceneStartTwoPartsAJob)
{
    // 1000 ticks a frame at 70 fps: a scene starting at tick 180000 starts at frame 180.
    struct row {
        std::int64_t frames;
        int jobs;
        std::vector<std::int64_t> scene_frames;
        std::vector<std::int64_t> cuts;
    };
    const row rows[] = {
        {700, 2, {}, {0, 175, 350, 525, 700}},
        // A quarter of a part (43 frames) reaches 180 and 520, not 400.
        {700, 2, {180, 400, 520}, {0, 180, 350, 520, 700}},
        // The nearest of two scene starts within reach.
        {700, 2, {150, 190}, {0, 190, 350, 525, 700}},
        // At least a second a part; one part when the clip is shorter.
        {100, 8, {}, {0, 100}},
        {50, 8, {}, {0, 50}},
        {1000, 8, {}, {0, 71, 142, 214, 285, 357, 428, 500, 571, 642, 714, 785, 857, 928, 1000}},
    };
    for (const row& r : rows) {
        video_frames f;
        video_frames_start(f, 70, {{0, r.frames * 1000}});
        std::vector<video_scene_start> scenes;
        for (const std::int64_t s : r.scene_frames)
            scenes.push_back({"scene", s * 1000});
        EXPECT_EQ(video_parts_cuts(f, scenes, r.jobs), r.cuts) << r.frames << " frames, " << r.jobs << " jobs";
    }
}

TEST(VideoParts, EncodersAtOnceFitTheMemoryAvailable)
{
    video_encoding mp4, lossless, webm;
    std::string error;
    ASSERT_TRUE(video_encoding_for("a.mp4", false, mp4, error)) << error;
    ASSERT_TRUE(video_encoding_for("a.mkv", true, lossless, error)) << error;
    ASSERT_TRUE(video_encoding_for("a.webm", false, webm, error)) << error;
    constexpr std::uint64_t gb = 1000000000;
    // About 0.65 GB an x264 encoder at --scale 8 with the one thread 64 jobs give; more with threads,
    // more in lossless RGB and far more for VP9.
    EXPECT_NEAR(double(video_encoder_memory(mp4, 64, 8)) / gb, 0.65, 0.01);
    EXPECT_GT(video_encoder_memory(mp4, 1, 8), video_encoder_memory(mp4, 64, 8));
    EXPECT_GT(video_encoder_memory(lossless, 64, 8), video_encoder_memory(mp4, 64, 8));
    EXPECT_GT(video_encoder_memory(webm, 64, 8), 3 * gb);
    EXPECT_LT(video_encoder_memory(mp4, 16, 1), gb / 5);
    struct row {
        int jobs;
        std::uint64_t per_encoder, available;
        int at_once;
    };
    const row rows[] = {
        {64, video_encoder_memory(mp4, 64, 8), 4096000000, 5},   // 3.69 GB to use: 5 of 0.65 GB
        {64, video_encoder_memory(mp4, 64, 8), 100 * gb, 64},
        {16, video_encoder_memory(mp4, 16, 1), 100 * gb, 16},
        {8, 10 * gb, gb, 1},                                      // never fewer than one
        {4, gb, 0, 4},                                            // the memory not known: as asked
        {3, gb, 3400000000, 3},                                   // 3.06 GB of 3.4: all three
        {3, gb, 3 * gb, 2},                                       // 2.7 GB of 3: two
    };
    for (const row& r : rows)
        EXPECT_EQ(video_jobs_at_once(r.jobs, r.per_encoder, r.available), r.at_once)
            << r.jobs << " jobs of " << r.per_encoder << " bytes in " << r.available;
}

TEST(VideoParts, TheMemoryAvailableIsMeminfosFigure)
{
    char name[] = "/tmp/video_test_meminfo.XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto figure_of = [&](const std::string& text) {
        std::FILE* f = std::fopen(name, "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return video_memory_available(name);
    };
    EXPECT_EQ(figure_of("MemTotal:       24000000 kB\nMemFree:          100000 kB\nMemAvailable:   18000000 kB\n"),
              18000000ull * 1024);
    EXPECT_EQ(figure_of("MemAvailable: 123 kB\n"), 123ull * 1024);
    // Without the line (an old kernel) and without the file: the free pages the system counts.
    const std::uint64_t free_pages = std::uint64_t(::sysconf(_SC_AVPHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGESIZE));
    EXPECT_NEAR(double(figure_of("MemTotal: 24000000 kB\n")), double(free_pages), double(free_pages) / 2);
    std::remove(name);
    EXPECT_GT(video_memory_available(name), 0u);
}

}  // namespace
