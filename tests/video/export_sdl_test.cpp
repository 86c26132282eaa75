// export_sdl_test.cpp -- a lossless export of tribute-sdl's form, decoded back with ffmpeg, equals at
// chosen instants (in every scene, fades included) what the memory back-end has on screen then: the
// last present at or before the instant with the palette every write up to it leaves.
#include "export_support.h"

#include <map>

#include "demo.h"
#include "memory_backend.h"

namespace {

// Checks lossless exports pixel by pixel and whole exports by count and length, both against the
// demo run on the memory back-end. A first run turns each scene moment into an instant, the index
// of the present on screen then and the palette in force. The video program exports one short clip
// per instant, and a second run keeps the pixels of just those presents for the comparison. Both
// runs go through the global mem, which is reset before each, and the second must number its
// presents as the first did.
struct expected_screen {
    std::int64_t ticks;
    std::size_t present;
    mem_palette palette;
};

// Runs the scenes once for their starts and the presents' times, and picks the instants.
std::vector<expected_screen> plan(std::int64_t& length)
{
    mem_reset();
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> spans;
    std::string last;
    for (std::size_t i = 0; i + 1 < demo_scene_count; ++i) {
        // A scene ends where the next one starts, so each span is closed one pass late and the
        // last one after the loop.
        if (!last.empty())
            spans[last].second = mem.timeline.now;
        last = demo_scene_list[i].name;
        spans[last].first = mem.timeline.now;
        demo_scene_list[i].run();
    }
    spans[last].second = mem.timeline.now;
    length = mem.timeline.now;
    std::vector<expected_screen> out;
    for (const scene_moment& m : scene_moments()) {
        const auto [start, end] = spans.at(m.scene);
        const std::int64_t t = moment_instant(m, start, end);
        expected_screen e{t, 0, {}};
        // No early exit: the last match wins, so among presents at the same tick the later one
        // counts.
        for (const mem_present& p : mem.presents)
            if (p.ticks <= t)
                e.present = p.index;
        // Replayed from an all-zero palette, so a later write to an entry replaces the earlier
        // one.
        for (const mem_palette_write& w : mem.palette_writes)
            if (w.ticks <= t)
                e.palette[w.index] = {w.r, w.g, w.b};
        out.push_back(e);
    }
    return out;
}

TEST(VideoExportSdl, LosslessFramesEqualTheMemoryBackEndsScreenAtEachInstant)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t length = 0;
    const std::vector<expected_screen> screens = plan(length);
    std::vector<std::int64_t> instants;
    for (const expected_screen& e : screens)
        instants.push_back(e.ticks);

    scratch_dir dir;
    for (int scale : {1, 2}) {
        const std::string out = dir.path + "/moments-" + std::to_string(scale) + ".mkv";
        // Each clip spans 70 ticks, less than the 1000 of a frame at 70 fps, so it yields one
        // frame. Clips are refused when out of order or overlapping, so the moments must be listed
        // in run order.
        ASSERT_EQ(run_status(quoted(video_program()) + " --lossless --scale " + std::to_string(scale) + " --clip " +
                             clips_at(instants) + " '" + out + "' 2>/dev/null"),
                  0);
        const std::string video = decoded_rgb(out);
        const int w = 800 * scale, h = 600 * scale;
        const std::size_t frame = std::size_t(w) * std::size_t(h) * 3;
        // Must stop the test on a mismatch, since the substr below relies on every frame being
        // there.
        ASSERT_EQ(video.size(), frame * screens.size()) << "one frame per instant";

        // The frames themselves, from a second run that keeps just the presents on screen then.
        mem_reset();
        mem.keep_frame = [&screens](std::uint32_t index) {
            for (const expected_screen& e : screens)
                if (e.present == index)
                    return true;
            return false;
        };
        demo_scenes();
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const mem_present& p = mem.presents.at(screens[i].present);
            ASSERT_FALSE(p.frame.empty());
            std::string expected(frame, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // At scale 2, output pixel (5, 3) reads source pixel (2, 1), index 802. The
                    // colour comes from the planned palette because a fade can change it without a
                    // new present.
                    const mem_rgb& c = screens[i].palette[p.frame[std::size_t(y / scale) * 800 + std::size_t(x / scale)]];
                    for (int k = 0; k < 3; ++k)
                        expected[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(k)] =
                            char(c[std::size_t(k)]);
                }
            const std::string got = video.substr(i * frame, frame);
            // Compared as a bool so that a failure prints the first differing pixel, not megabytes
            // of frame data.
            EXPECT_TRUE(got == expected) << "scale " << scale << ", instant " << seconds_text(screens[i].ticks)
                                         << " s (present " << screens[i].present << "): "
                                         << first_difference(got, expected, w);
        }
    }
}

TEST(VideoExportSdl, TheWholeRunLastsTheReferenceTimelinesLength)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t length = 0;
    plan(length);
    scratch_dir dir;
    for (int fps : {10, 24}) {
        const std::string out = dir.path + "/whole-" + std::to_string(fps) + ".mp4";
        // Small frames keep the encoding quick; the count and the length are what is checked.
        ASSERT_EQ(run_status(quoted(video_program()) + " --scale 1 --fps " + std::to_string(fps) + " '" + out +
                             "' 2>/dev/null"),
                  0);
        const std::string probe = run_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                             "stream=nb_read_frames -show_entries format=duration -of "
                                             "default=noprint_wrappers=1 '" + out + "'");
        // A missing key gives -1, which fails the checks below.
        const auto value = [&probe](const std::string& key) {
            const std::size_t at = probe.find(key + "=");
            return at == std::string::npos ? -1.0 : std::atof(probe.c_str() + at + key.size() + 1);
        };
        // Frames start while before the end, so the count rounds up: a length of 6092200 ticks at
        // 10 fps is 870.3, hence 871 frames. That is why one frame of tolerance is allowed in
        // count and duration.
        const double reference_frames = double(length) * fps / double(vid_ticks_per_second);
        EXPECT_NEAR(value("nb_read_frames"), reference_frames, 1.0) << probe;
        EXPECT_NEAR(value("duration"), vid_ticks_to_seconds(length), 1.0 / fps) << probe;
    }
}

}  // namespace
