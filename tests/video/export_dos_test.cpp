// export_dos_test.cpp -- a lossless export of tribute-dos's form, decoded back with ffmpeg, equals at
// chosen instants (in every scene) what the simulated PC's recording shows then: the scanout of the
// retrace the instant falls in, its DAC widened to 8 bits, with the recording's retraces laid on the
// reference timeline's (the first scanout after the mode set at the first retrace).
#include "export_support.h"

#include <cmath>
#include <map>
#include <sstream>

#include "pc_replay.h"
#include "vid_colour.h"

namespace {

// The scenes' starts and the run's end as tribute-video lists them.
std::map<std::string, std::int64_t> scene_starts(std::int64_t& end)
{
    std::map<std::string, std::int64_t> starts;
    std::istringstream lines(run_output("'" + video_program() + "' --scenes"));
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
    ASSERT_EQ(run_status("'" + video_program() + "' --form dos --lossless --scale 1 --clip " + clips_at(instants) +
                         " '" + out + "' 2>/dev/null"),
              0);
    ASSERT_EQ(run_status("TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD='" + recording + "' '" +
                         pc_program() + "' >/dev/null"),
              0);
    const std::string video = decoded_rgb(out);
    const std::size_t frame = 800u * 600u * 3u;
    ASSERT_EQ(video.size(), frame * instants.size());

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pc_read_file(recording, bytes));
    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, bytes, error)) << error;
    // Walk the scanouts; each instant takes the last one whose retrace has begun by then.
    bool in_mode = false, laid = false;
    std::uint64_t first_ns = 0;
    double period_ns = 0;
    std::vector<std::string> expected(instants.size());
    std::vector<std::uint8_t> shown;   // the frame of the last scanout, and its palette
    pc_dac_table shown_palette{};
    std::size_t next = 0;
    const auto take = [&](std::size_t i) {
        std::string& e = expected[i];
        e.resize(frame);
        for (std::size_t px = 0; px < 800u * 600u && !shown.empty(); ++px)
            for (int k = 0; k < 3; ++k)
                e[px * 3 + std::size_t(k)] = char(vid_dac_to_8bit(shown_palette[shown[px]][std::size_t(k)]));
    };
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.kind == pc_record_mode) {
            in_mode = p.mode.graphics && p.mode.width == 800 && p.mode.bpp == 8;
            if (in_mode)
                period_ns = 1e12 / double(p.mode.refresh_mhz);
            continue;
        }
        if (p.kind != pc_record_scanout || !in_mode)
            continue;
        if (!laid) {
            laid = true;
            first_ns = p.time_ns;
        }
        const std::int64_t ticks = (std::llround(double(p.time_ns - first_ns) / period_ns) + 1) * vid_ticks_per_retrace;
        for (; next < instants.size() && ticks > instants[next]; ++next)
            take(next);
        shown = p.frame;
        shown_palette = p.palette;
    }
    ASSERT_EQ(r, 0) << error;
    for (; next < instants.size(); ++next)
        take(next);
    for (std::size_t i = 0; i < instants.size(); ++i) {
        const std::string got = video.substr(i * frame, frame);
        EXPECT_TRUE(got == expected[i]) << "instant " << seconds_text(instants[i])
                                        << " s: " << first_difference(got, expected[i], 800);
    }
}

TEST(VideoExportDos, TheWholeRunLastsTheRecordedRun)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    std::int64_t end = 0;
    scene_starts(end);
    scratch_dir dir;
    const std::string out = dir.path + "/whole.mp4";
    ASSERT_EQ(run_status("'" + video_program() + "' --form dos --scale 1 --fps 10 '" + out + "' 2>/dev/null"), 0);
    const double frames = std::atof(run_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                               "stream=nb_read_frames -of csv=p=0 '" + out + "'").c_str());
    // tribute-dos's run ends within a retrace of tribute-sdl's on the reference timeline.
    EXPECT_NEAR(frames, vid_ticks_to_seconds(end) * 10, 1.0);
}

}  // namespace
