// export_gif_test.cpp -- a GIF of the whole run, decoded back by ffmpeg and by giflib, equals frame for
// frame what the demo has on screen at each frame's instant: in tribute-sdl's form the memory
// back-end's last present and palette writes, in tribute-dos's the simulated PC's recording itself.
// Rates a GIF cannot hold are refused.
#include "decoded_frames.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "demo.h"
#include "pc_screens.h"
#include "memory_backend.h"

namespace {

constexpr int width = 800, height = 600;

// The sdl form's screen at each instant (in order), scaled, fed to check as the demo runs: the last
// present shown at or before the instant, through every palette write up to it.
void expect_sdl(const std::vector<std::int64_t>& instants, int scale, decoded_check& check)
{
    mem_reset();
    mem.hash_frames = false;
    std::vector<std::uint8_t> shown(std::size_t(width) * height, 0);
    mem_palette palette{};
    std::size_t next = 0, written = 0;
    const std::size_t w = std::size_t(width * scale), h = std::size_t(height * scale);
    std::string rgb(w * h * 3, '\0');
    bool stale = true;   // the present or the palette changed since rgb was made
    const auto until = [&](std::int64_t ticks) {
        for (; next < instants.size() && instants[next] < ticks; ++next) {
            const std::int64_t t = instants[next];
            for (; written < mem.palette_writes.size() && mem.palette_writes[written].ticks <= t; ++written) {
                const mem_palette_write& pw = mem.palette_writes[written];
                palette[pw.index] = {pw.r, pw.g, pw.b};
                stale = true;
            }
            // Row by row through raw pointers: the sanitizers' build checks every string index.
            for (std::size_t y = 0; stale && y < h; ++y) {
                const std::uint8_t* from = shown.data() + y / std::size_t(scale) * width;
                char* to = rgb.data() + y * w * 3;
                for (std::size_t x = 0; x < w; ++x, to += 3)
                    std::memcpy(to, palette[from[x / std::size_t(scale)]].data(), 3);
            }
            stale = false;
            check.expect(rgb, t);
        }
    };
    mem.on_present = [&](const mem_present& p, const std::uint8_t* frame) {
        until(p.ticks);
        std::copy_n(frame, shown.size(), shown.begin());
        stale = true;
    };
    for (std::size_t i = 0; i + 1 < demo_scene_count; ++i)
        demo_scene_list[i].run();
    until(INT64_MAX);
    mem_reset();
}

// The sdl form's run length on the reference timeline.
std::int64_t sdl_length()
{
    mem_reset();
    mem.hash_frames = false;
    for (std::size_t i = 0; i + 1 < demo_scene_count; ++i)
        demo_scene_list[i].run();
    const std::int64_t length = mem.timeline.now;
    mem_reset();
    return length;
}

// Instants of frames at fps from start while before end.
std::vector<std::int64_t> instants_of(std::int64_t start, std::int64_t end, int fps)
{
    std::vector<std::int64_t> out;
    for (std::int64_t k = 0; start + k * vid_ticks_per_second / fps < end; ++k)
        out.push_back(start + k * vid_ticks_per_second / fps);
    return out;
}

TEST(VideoExportGif, EveryFrameOfTheSdlFormsWholeRunEqualsTheMemoryBackEndsScreen)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const std::int64_t length = sdl_length();
    scratch_dir dir;
    const std::string out = dir.path + "/whole.gif";
    ASSERT_EQ(run_status(quoted(video_program()) + " --scale 1 --fps 50 '" + out + "' 2>/dev/null"), 0);
    decoded_check check(out, width, height, 50, true);
    expect_sdl(instants_of(0, length, 50), 1, check);
    EXPECT_EQ(check.frames, (length * 50 + vid_ticks_per_second - 1) / vid_ticks_per_second);
    check.verify();
}

TEST(VideoExportGif, ClipsAtOtherRatesAndScalesEqualTheMemoryBackEndsScreen)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    struct clip_case {
        int fps, scale;
        const char* start;   // seconds
        const char* end;
    };
    // The title cards' fade, the flash and wipes with the credits after them, and a clip whose end falls
    // between two frames.
    const clip_case cases[] = {{10, 1, "0", "9"}, {25, 2, "20", "26"}, {4, 3, "30", "33.13"}};
    scratch_dir dir;
    for (const clip_case& c : cases) {
        const std::string out = dir.path + "/clip-" + std::to_string(c.fps) + ".gif";
        ASSERT_EQ(run_status(quoted(video_program()) + " --scale " + std::to_string(c.scale) + " --fps " +
                             std::to_string(c.fps) + " --clip " + c.start + "-" + c.end + " '" + out +
                             "' 2>/dev/null"),
                  0);
        const std::int64_t start = std::llround(std::atof(c.start) * vid_ticks_per_second);
        const std::int64_t end = std::llround(std::atof(c.end) * vid_ticks_per_second);
        decoded_check check(out, width * c.scale, height * c.scale, c.fps, true);
        expect_sdl(instants_of(start, end, c.fps), c.scale, check);
        check.verify();
    }
}

TEST(VideoExportGif, EveryFrameOfTheDosFormsWholeRunEqualsThePcRecordingsScreen)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    scratch_dir dir;
    const std::string out = dir.path + "/whole.gif", recording = dir.path + "/run.tpr";
    ASSERT_EQ(run_status(quoted(video_program()) + " --form dos --scale 1 --fps 50 '" + out + "' 2>/dev/null"), 0);
    ASSERT_EQ(run_status("TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD='" + recording + "' " +
                         quoted(pc_program()) + " >/dev/null"),
              0);
    pc_screens screens;
    ASSERT_TRUE(screens.start(recording)) << screens.error;
    // The run ends where the demo leaves its mode: frames whose instants lie before it.
    pc_screens probe;
    ASSERT_TRUE(probe.start(recording) && probe.advance(std::int64_t(1) << 32)) << probe.error;
    const std::int64_t run_ns = std::int64_t(probe.p.time_ns - probe.mode_ns);
    decoded_check check(out, width, height, 50, true);
    for (std::int64_t t = 0; t * 1000000000 < run_ns * vid_ticks_per_second; t += vid_ticks_per_second / 50) {
        const std::string rgb = screens.at(t);
        ASSERT_FALSE(rgb.empty()) << screens.error;
        check.expect(rgb, t);
    }
    EXPECT_GT(check.frames, 4000);
    check.verify();
}

TEST(VideoExportGif, RatesWhoseFramesDoNotStartOnWholeHundredthsAreRefused)
{
    scratch_dir dir;
    for (const char* fps : {"70", "30", "3", "100", "1000"}) {
        const std::string out = dir.path + "/refused.gif";
        const std::string said = run_output(quoted(video_program()) + " --fps " + std::string(fps) + " --clip 0-1 '" +
                                            out + "' 2>&1; echo \"status $?\"");
        EXPECT_NE(said.find("status 2"), std::string::npos) << fps << ": " << said;
        EXPECT_NE(said.find("give 1, 2, 4, 5, 10, 20, 25 or 50"), std::string::npos) << fps << ": " << said;
        struct stat st;
        EXPECT_NE(::stat(out.c_str(), &st), 0) << fps << ": a file was left";
    }
    EXPECT_EQ(run_output("ls -A '" + dir.path + "'"), "") << "nothing left in the folder";
}

TEST(VideoExportGif, AGifThatCannotBeFinishedLeavesNothingAndTheOlderFileAsItWas)
{
    struct fault {
        const char* name;
        std::string command;   // OUT stands for the output
        int status;
        const char* says;
    };
    const std::string video = quoted(video_program());
    const std::vector<fault> faults = {
        {"the file size limit", "trap '' XFSZ; ulimit -f 16; exec " + video + " --scale 1 --clip 20-25 OUT", 1,
         "File too large"},
        // Once the file it writes has appeared beside the older one.
        {"interrupted",
         video + " OUT & pid=$!; n=0; while [ $(ls -A FOLDER | wc -l) -lt 2 ] && [ $n -lt 1200 ]; do sleep 0.05; "
                 "n=$((n + 1)); done; kill -INT $pid; wait $pid",
         130, "interrupted"},
    };
    scratch_dir dir;
    const std::string folder = dir.path + "/out.d", out = folder + "/a.gif", said = dir.path + "/said";
    ASSERT_EQ(run_status("mkdir '" + folder + "' && echo before > '" + out + "'"), 0);
    for (const fault& f : faults) {
        std::string command = f.command;
        command.replace(command.find("OUT"), 3, "'" + out + "'");
        if (command.find("FOLDER") != std::string::npos)
            command.replace(command.find("FOLDER"), 6, "'" + folder + "'");
        EXPECT_EQ(run_status("(" + command + ") 2>'" + said + "'"), f.status) << f.name;
        const std::string message = run_output("cat '" + said + "'");
        EXPECT_NE(message.find(f.says), std::string::npos) << f.name << ": " << message;
        EXPECT_EQ(run_output("cat '" + out + "'"), "before\n") << f.name;
        EXPECT_EQ(run_output("ls -A '" + folder + "'"), "a.gif\n") << f.name << ": something was left";
    }
}

}  // namespace
