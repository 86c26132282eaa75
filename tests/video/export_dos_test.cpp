// export_dos_test.cpp -- a lossless export of tribute-dos's form, decoded back with ffmpeg, equals at
// chosen instants (in every scene, and at every millisecond over a fade and over a palette update that
// a scanout cuts in two, and over the scroller's black start) what the simulated PC's recording shows
// then: the pixels of the last scanout at or before the instant through the DAC that every write up to
// the instant left.
#include "decoded_frames.h"

#include <cmath>
#include <map>
#include <sstream>

#include "pc_screens.h"

namespace {

// The scenes' starts and the run's end as tribute-video lists them.
std::map<std::string, std::int64_t> scene_starts(std::int64_t& end)
{
    std::map<std::string, std::int64_t> starts;
    std::istringstream lines(run_output(quoted(video_program()) + " --scenes"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t s = line.rfind(" s");
        const std::size_t number = line.find_last_of(' ', s - 1);
        std::string name = line.substr(0, number);
        name.erase(name.find_last_not_of(' ') + 1);
        const std::int64_t ticks = std::llround(std::atof(line.c_str() + number) * double(vid_ticks_per_second));
        if (name == "end")
            end = ticks;
        else
            starts[name] = ticks;
    }
    return starts;
}

TEST(VideoExportDos, LosslessFramesEqualThePcRecordingsScanoutAtEachInstant)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t end = 0;
    const std::map<std::string, std::int64_t> starts = scene_starts(end);
    ASSERT_GT(end, 0);
    std::vector<std::int64_t> instants;
    for (const scene_moment& m : scene_moments()) {
        const std::int64_t start = starts.at(m.scene);
        std::int64_t next = end;
        for (const auto& [name, t] : starts)
            if (t > start && t < next)
                next = t;
        instants.push_back(moment_instant(m, start, next));
    }

    scratch_dir dir;
    const std::string out = dir.path + "/moments.mkv", recording = dir.path + "/run.tpr";
    ASSERT_EQ(run_status(quoted(video_program()) + " --form dos --lossless --scale 1 --clip " + clips_at(instants) +
                         " '" + out + "' 2>/dev/null"),
              0);
    ASSERT_EQ(run_status("TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD='" + recording + "' " +
                         quoted(pc_program()) + " >/dev/null"),
              0);
    const std::string video = decoded_rgb(out);
    const std::size_t frame = 800u * 600u * 3u;
    ASSERT_EQ(video.size(), frame * instants.size());

    pc_screens screens;
    ASSERT_TRUE(screens.start(recording)) << screens.error;
    std::vector<std::string> expected;
    for (std::int64_t t : instants) {
        expected.push_back(screens.at(t));
        ASSERT_FALSE(expected.back().empty()) << screens.error;
    }
    for (std::size_t i = 0; i < instants.size(); ++i) {
        const std::string got = video.substr(i * frame, frame);
        EXPECT_TRUE(got == expected[i]) << "instant " << seconds_text(instants[i])
                                        << " s: " << first_difference(got, expected[i], 800);
    }
}

// Recorded times from the demo's mode set, in ns.
struct recorded_times {
    std::uint64_t mode_ns = 0;
    std::vector<std::uint64_t> dac, scanouts;
};

recorded_times times_of(const std::string& recording)
{
    recorded_times r;
    std::vector<std::uint8_t> bytes;
    pc_replay p;
    std::string error;
    if (!pc_read_file(recording, bytes) || !pc_replay_start(p, bytes, error))
        return r;
    bool in_mode = false;
    while (pc_replay_next(p, error) == 1) {
        if (p.kind == pc_record_mode) {
            const bool demo = p.mode.graphics && p.mode.width == 800 && p.mode.bpp == 8;
            if (in_mode && !demo)
                break;
            if (demo && !in_mode)
                r.mode_ns = p.time_ns;
            in_mode = demo;
        } else if (in_mode && p.kind == pc_record_dac) {
            r.dac.push_back(p.time_ns - r.mode_ns);
        } else if (in_mode && p.kind == pc_record_scanout) {
            r.scanouts.push_back(p.time_ns - r.mode_ns);
        }
    }
    return r;
}

// Ticks of a time in ns, rounded down to a whole millisecond: the frame instants at 1000 fps.
std::int64_t millisecond_before(std::uint64_t ns) { return std::int64_t(ns / 1000000) * vid_ticks_per_ms; }

TEST(VideoExportDos, EveryMillisecondOverAFadeAndAHalvedPaletteUpdateShowsTheWritesMadeByThen)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    scratch_dir dir;
    const std::string recording = dir.path + "/run.tpr";
    ASSERT_EQ(run_status("TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD='" + recording + "' " +
                         quoted(pc_program()) + " >/dev/null"),
              0);
    const recorded_times r = times_of(recording);
    ASSERT_FALSE(r.dac.empty());
    ASSERT_FALSE(r.scanouts.empty());
    // The fade: the first 30 retraces in a row that each have DAC writes; 0.1 s from its fifth.
    const std::uint64_t period = 1000000000 / vid_retrace_hz;
    std::uint64_t fade = 0;
    for (std::size_t i = 0, run = 0; i + 1 < r.dac.size() && fade == 0; ++i) {
        const std::uint64_t a = r.dac[i] / period, b = r.dac[i + 1] / period;
        run = b == a ? run : b == a + 1 ? run + 1 : 0;
        if (run == 30)
            fade = r.dac[i + 1] - 25 * period;
    }
    ASSERT_NE(fade, 0u) << "no fade in the recording";
    // The update: the first scanout with DAC writes less than 100 us before and after it.
    std::uint64_t halved = 0;
    for (std::size_t i = 0; i + 1 < r.dac.size() && halved == 0; ++i)
        for (std::uint64_t s : r.scanouts)
            if (s > r.dac[i] && s < r.dac[i + 1] && r.dac[i + 1] - r.dac[i] < 100000)
                halved = s;
    ASSERT_NE(halved, 0u) << "no palette update cut by a scanout";

    const std::vector<std::pair<std::int64_t, std::int64_t>> clips = {
        {millisecond_before(fade), millisecond_before(fade) + 7000},
        {millisecond_before(halved) - 3500, millisecond_before(halved) + 3500}};
    std::string clip_text;
    for (const auto& [start, end] : clips)
        clip_text += (clip_text.empty() ? "" : ",") + seconds_text(start) + "-" + seconds_text(end);
    const std::string out = dir.path + "/ms.mkv";
    ASSERT_EQ(run_status(quoted(video_program()) + " --form dos --lossless --scale 1 --fps 1000 --clip " + clip_text +
                         " '" + out + "' 2>/dev/null"),
              0);
    pc_screens screens;
    ASSERT_TRUE(screens.start(recording)) << screens.error;
    decoded_check check(out, 800, 600, 1000, false);
    for (const auto& [start, end] : clips) {
        int ahead = 0;   // frames whose palette is newer than the scanout they show
        for (std::int64_t t = start; t < end; t += vid_ticks_per_ms) {
            const std::string rgb = screens.at(t);
            ASSERT_FALSE(rgb.empty()) << screens.error;
            ahead += screens.ahead_of_scanout();
            check.expect(rgb, t);
        }
        EXPECT_GT(ahead, 0) << "the clip from " << seconds_text(start) << " s has no write between scanouts";
    }
    check.verify();
}

// The credits end in a fade to black and a clear, and the scroller starts on a black screen that its
// palette does not light until its text comes in, a third of a second later. The clear changes pixels
// that look black before and after; the export must still show the cleared screen, not the credits'
// page through the scroller's palette.
TEST(VideoExportDos, TheScrollersBlackStartIsBlackAsOnTheSimulatedPc)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t end = 0;
    const std::int64_t scroller = scene_starts(end).at("scroller");
    const std::int64_t from = scroller - 7 * vid_ticks_per_second / 70, to = scroller + 35 * vid_ticks_per_second / 70;
    scratch_dir dir;
    const std::string out = dir.path + "/scroller.mkv", recording = dir.path + "/run.tpr";
    ASSERT_EQ(run_status(quoted(video_program()) + " --form dos --lossless --scale 1 --clip " + seconds_text(from) +
                         "-" + seconds_text(to) + " '" + out + "' 2>/dev/null"),
              0);
    ASSERT_EQ(run_status("TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD='" + recording + "' " +
                         quoted(pc_program()) + " >/dev/null"),
              0);
    const std::string video = decoded_rgb(out);
    const std::size_t frame = 800u * 600u * 3u;
    const std::int64_t period = vid_ticks_per_second / 70;
    const std::int64_t first = (from + period - 1) / period;
    ASSERT_EQ(video.size() % frame, 0u);
    ASSERT_GE(video.size() / frame, 40u);
    pc_screens screens;
    ASSERT_TRUE(screens.start(recording)) << screens.error;
    const std::string black(frame, '\0');
    int blacks = 0;
    for (std::size_t i = 0; i < video.size() / frame; ++i) {
        const std::int64_t t = (first + std::int64_t(i)) * period;
        const std::string got = video.substr(i * frame, frame), expected = screens.at(t);
        ASSERT_FALSE(expected.empty()) << screens.error;
        EXPECT_TRUE(got == expected) << "frame " << first + std::int64_t(i) << " at " << seconds_text(t)
                                     << " s: " << first_difference(got, expected, 800);
        // The first 0.34 s of the scroller (frames 3718 to 3742 at 70 fps) are black on the PC's screen.
        if (t >= scroller && t < scroller + 24 * period + period / 2) {
            ++blacks;
            EXPECT_TRUE(got == black) << "frame " << first + std::int64_t(i) << " at " << seconds_text(t)
                                      << " s is not black: " << first_difference(got, black, 800);
        }
    }
    EXPECT_EQ(blacks, 25);
}

TEST(VideoExportDos, TheWholeRunLastsTheRecordedRun)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t end = 0;
    scene_starts(end);
    scratch_dir dir;
    const std::string out = dir.path + "/whole.mp4";
    ASSERT_EQ(run_status(quoted(video_program()) + " --form dos --scale 1 --fps 10 '" + out + "' 2>/dev/null"), 0);
    const double frames = std::atof(run_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                               "stream=nb_read_frames -of csv=p=0 '" + out + "'").c_str());
    // tribute-dos's run ends within a retrace of tribute-sdl's on the reference timeline.
    EXPECT_NEAR(frames, vid_ticks_to_seconds(end) * 10, 1.0);
}

}  // namespace
