// demo_run_test.cpp -- the whole demo in tribute-dos's form on the default simulated PC in virtual time:
// what its recording shows scene by scene, and that demo_main runs exactly those scenes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo.h"
#include "gfx.h"
#include "pc.h"
#include "pc_clock.h"
#include "pc_replay.h"
#include "vbe.h"

namespace {

// What one scene of demo_scene_list shows in the recording.
struct scene_expected {
    std::uint32_t dac_writes;         // palette entries the scene sets
    std::uint32_t waits;              // BIOS waits (gfx_delay calls, none above 4000 ms)
    std::uint32_t min_scanouts, max_scanouts;
};

// Expected changed scanouts: at most one per present or palette step, fewer where a step changes no
// pixel and no colour shown; exact where every step is seen. Pixels that change are scanned out even
// where they look the same through the palette.
// - title cards: card 1's first present is the mode's first scanout; every fade-in step after the
//   first shows (steps of 40 and 16 ms are longer than a frame of 14.3 ms); the 63 fade-out steps of
//   10 ms fall into 43 to 45 frames; 4 presents change pixels that look black before and after (the
//   closing clears turn black text into black background).
// - flight: the clear before it, and every one of the 299 frames moves the stars.
// - approach: 252 frames; the first few show nothing new while the figures are still off screen.
// - flash: 128 flash frames (the first two draw nothing, the last ones repaint a screen already
//   covered), the fill, 48 + 70 wipe steps, and 64 dot fade steps of 15 ms, each seen.
// - credits: 63 fade-in and 63 fade-out steps of 15 ms seen, and the page's one present of black text.
// - scroller: 1991 presents, less the frames that hold only the leading and trailing spaces.
// - picture: 120 blocks, the ramp over the scroller's last frame, 62 of the 63 fade levels.
const scene_expected scenes[] = {
    {15, 0, 0, 0},                                                      // start-up
    {3 * 128, 3 * 129, 1 + 3 * 63 + 3 * 43 + 4, 1 + 3 * 63 + 3 * 45 + 4},   // title cards
    {0, 299 + 1, 1 + 299, 1 + 299},                                     // flight
    {0, 252, 240, 252},                                                 // approach
    {128 + 63 + 7 + 64, 1 + 64 + 1, 300, 128 + 1 + 48 + 70 + 64},       // flash and wipes
    {2 + 128, 129, 127, 127},                                           // credits
    {15, 0, 1900, 1991},                                                // scroller
    {16 + 63 * 16, 1 + 63, 120 + 62, 120 + 1 + 63},                     // picture
    {0, 0, 0, 0},                                                       // end
};
static_assert(std::size(scenes) == demo_scene_count);

// The recordings' files, named for this run of the test: other builds' runs of it on the same machine
// write theirs in the same temporary folder at the same time. The death tests' children run the test
// again from its start in a process of their own; they find the parent's name in the environment.
std::string temp_path(const char* name)
{
    constexpr const char* key = "TRIBUTE_DEMO_RUN_TEST_ID";
    if (std::getenv(key) == nullptr)
        setenv(key, std::to_string(getpid()).c_str(), 1);
    return ::testing::TempDir() + "tribute_" + std::getenv(key) + "_" + name;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What must hold of the machine once the demo has given the display back.
void check_machine_after_the_run()
{
    std::string problems;
    if (pc.display.graphics || pc.display.bios_mode != 3)
        problems += "display not back in text mode 3; ";
    if (pc.heap_blocks != 0)
        problems += std::to_string(pc.heap_blocks) + " heap blocks still held; ";
    for (const pc_descriptor& d : pc.descriptors)
        if (d.used)
            problems += "a descriptor still held; ";
    const pc_faults& f = pc.faults;
    if (f.rom_writes + f.beyond_memory + f.window_overruns + f.segment_overruns + f.unmapped_writes + f.bad_frees != 0)
        problems += "the machine saw faulty accesses; ";
    if (!problems.empty()) {
        std::fprintf(stderr, "%s\n", problems.c_str());
        std::exit(3);
    }
}

// In a child process, so that each run starts as a freshly started program: runs the demo, by scenes
// or as demo_main, and leaves its recording (and the times between scenes) in files.
void run_demo(bool by_scenes, const std::string& path)
{
    std::string error;
    if (!pc_power_on_profile("s3", {.record_in_memory = true}, error))
        std::exit(100);
    std::vector<std::uint8_t> boundaries;
    if (by_scenes) {
        for (const demo_scene& s : demo_scene_list) {
            const std::uint64_t t = pc_now();
            for (int i = 0; i < 8; ++i)
                boundaries.push_back(std::uint8_t(t >> (8 * i)));
            s.run();
        }
    } else if (demo_main() != 0) {
        std::exit(4);
    }
    std::fflush(stdout);
    check_machine_after_the_run();
    pc_power_off();
    write_file(path, pc.recorder.bytes);
    write_file(path + ".scenes", boundaries);
    std::exit(0);
}

struct scene_counts {
    std::uint32_t dac_writes = 0, waits = 0, scanouts = 0;
    std::uint64_t start_ns = 0, end_ns = 0;
};

// Counts the recording's records by scene: DAC writes and waits by the time they happened, scanouts by
// the time of the last change they show.
std::vector<scene_counts> count_by_scene(const std::vector<std::uint8_t>& recording, const std::vector<std::uint64_t>& starts,
                                         std::uint64_t& end_ns)
{
    std::vector<scene_counts> counts(std::size(scenes));
    pc_replay p;
    std::string error;
    EXPECT_TRUE(pc_replay_start(p, recording, error)) << error;
    const auto scene_of = [&](std::uint64_t t) {
        std::size_t k = 0;
        while (k + 1 < starts.size() && t >= starts[k + 1])
            ++k;
        return k;
    };
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.kind == pc_record_dac)
            ++counts[scene_of(p.time_ns)].dac_writes;
        else if (p.kind == pc_record_wait)
            ++counts[scene_of(p.time_ns)].waits;
        else if (p.kind == pc_record_scanout)
            ++counts[scene_of(p.changed_ns)].scanouts;
        end_ns = p.time_ns;
    }
    EXPECT_EQ(r, 0) << error;
    for (std::size_t k = 0; k < counts.size() && k < starts.size(); ++k) {
        counts[k].start_ns = starts[k];
        counts[k].end_ns = k + 1 < starts.size() ? starts[k + 1] : end_ns;
    }
    return counts;
}

// During the title cards the frames hold only background and text (entry 8), shown in greys.
void check_title_card_frames(const std::vector<std::uint8_t>& recording, std::uint64_t from, std::uint64_t to)
{
    pc_replay p;
    std::string error;
    ASSERT_TRUE(pc_replay_start(p, recording, error));
    int r, frames = 0;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.kind != pc_record_scanout || p.changed_ns < from || p.changed_ns >= to)
            continue;
        ++frames;
        for (std::uint8_t v : p.frame)
            ASSERT_TRUE(v == 0 || v == 8) << "scanout " << p.sequence;
        const auto& text = p.palette[8];
        EXPECT_TRUE(text[0] == text[1] && text[1] == text[2]) << "scanout " << p.sequence;
    }
    EXPECT_EQ(r, 0) << error;
    EXPECT_GT(frames, 0);
}

std::vector<std::uint64_t> read_times(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    pc_read_file(path, bytes);
    std::vector<std::uint64_t> times;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t t = 0;
        for (int b = 0; b < 8; ++b)
            t |= std::uint64_t(bytes[i + std::size_t(b)]) << (8 * b);
        times.push_back(t);
    }
    return times;
}

TEST(DemoOnPc, WholeRunInVirtualTimeSceneByScene)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named here, in this process, before the children that write them start.
    const std::string scenes_path = temp_path("scenes.tpr"), main_path = temp_path("main.tpr");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(run_demo(true, scenes_path), ::testing::ExitedWithCode(0), ::testing::Eq(""));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EXIT(run_demo(false, main_path), ::testing::ExitedWithCode(0), ::testing::Eq(""));
    std::vector<std::uint8_t> by_scenes, whole;
    ASSERT_TRUE(pc_read_file(temp_path("scenes.tpr"), by_scenes));
    ASSERT_TRUE(pc_read_file(temp_path("main.tpr"), whole));
    const std::vector<std::uint64_t> starts = read_times(temp_path("scenes.tpr.scenes"));
    ASSERT_EQ(starts.size(), std::size(scenes));

    // Virtual time makes both runs the same to the byte.
    EXPECT_TRUE(whole == by_scenes) << "demo_main runs scenes that demo_scene_list does not list";

    std::uint64_t end_ns = 0;
    const std::vector<scene_counts> counts = count_by_scene(by_scenes, starts, end_ns);
    std::printf("whole demo in virtual time: %.3f s of machine time, %.2f s to run\n", double(end_ns) / 1e9, seconds);
    for (std::size_t k = 0; k < std::size(scenes); ++k) {
        const scene_expected& s = scenes[k];
        const char* name = demo_scene_list[k].name;
        const scene_counts& c = counts[k];
        std::printf("  %-15s %9.3f s  %5u DAC writes  %5u waits  %5u changed scanouts\n", name,
                    double(c.end_ns - c.start_ns) / 1e9, c.dac_writes, c.waits, c.scanouts);
        EXPECT_EQ(c.dac_writes, s.dac_writes) << name;
        EXPECT_EQ(c.waits, s.waits) << name;
        EXPECT_GE(c.scanouts, s.min_scanouts) << name;
        EXPECT_LE(c.scanouts, s.max_scanouts) << name;
    }
    check_title_card_frames(by_scenes, starts[1], starts[2]);
    for (const char* name : {"scenes.tpr", "scenes.tpr.scenes", "main.tpr", "main.tpr.scenes"})
        std::remove(temp_path(name).c_str());
}

}  // namespace
