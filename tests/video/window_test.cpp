// window_test.cpp -- the export's frame window on a scripted source: which present each frame of the whole
// run, of clips and of a part's window shows, the window's first frame carrying what came before it, the
// last frame sent and nothing after, the part told done at its last frame, all in the raw frames written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "video_export.h"

namespace {

// What the scripted source does at ticks: presents a frame of index `shows` everywhere, or, with grey
// set, writes that grey into palette entry `shows`.
struct happening {
    std::int64_t ticks;
    int shows;
    int grey = -1;
};

// Palette entry k is grey k from the start, so that a frame's first byte (blue) names what it shows:
// the present of index k, 0 for the black before any.
std::int64_t run_script(const std::vector<happening>& script, std::int64_t length, const video_sink& sink)
{
    for (int k = 1; k < 10; ++k)
        sink.colour(0, std::uint8_t(k), {std::uint8_t(k), std::uint8_t(k), std::uint8_t(k)});
    for (const happening& h : script) {
        if (h.grey >= 0) {
            sink.colour(h.ticks, std::uint8_t(h.shows), {std::uint8_t(h.grey), std::uint8_t(h.grey), std::uint8_t(h.grey)});
            continue;
        }
        const std::vector<std::uint8_t> frame(8, std::uint8_t(h.shows));
        sink.frame(h.ticks, frame.data(), 4);
    }
    return length;
}

// At 70 fps a frame every 1000 ticks. Presents at 0 (1), 1000 (2), 2001 (3), 4999 (4) and 5000 (5) of a
// 7000-tick run: a present at a frame's instant shows in it, one a tick later only in the next.
const std::vector<happening> presents = {{0, 1}, {1000, 2}, {2001, 3}, {4999, 4}, {5000, 5}};
// The same with entry 3 recoloured at 2500, between frame 2 and the part of the window that shows it.
const std::vector<happening> recoloured = {{0, 1}, {1000, 2}, {2001, 3}, {2500, 3, 200}, {4999, 4}, {5000, 5}};
// At 60 fps frame 1 is at 1166.67 ticks and frame 2 at 2333.33.
const std::vector<happening> at_60 = {{0, 1}, {1166, 2}, {1167, 3}, {2334, 4}};

struct window_case {
    const char* name;
    const std::vector<happening>* script;
    int fps;
    std::vector<video_clip> clips;       // empty: the whole run
    std::int64_t first, last;            // the window; last 0: the whole export, not a part
    std::vector<int> shown;              // the first byte of each frame written
};

const window_case cases[] = {
    {"the whole run", &presents, 70, {}, 0, 0, {1, 2, 2, 3, 3, 5, 5}},
    {"a part from frame 2 shows the present made before it", &presents, 70, {}, 2, 5, {2, 3, 3}},
    {"a part of one frame", &presents, 70, {}, 3, 4, {3}},
    {"a part to the run's end", &presents, 70, {}, 5, 7, {5, 5}},
    {"a part from the first frame", &presents, 70, {}, 0, 2, {1, 2}},
    {"clips: a present at a clip's start shows in its first frame; none at its end", &presents, 70,
     {{1000, 3000}, {4999, 6000}}, 0, 0, {2, 2, 4, 5}},
    {"a part across two clips", &presents, 70, {{1000, 3000}, {4999, 6000}}, 1, 3, {2, 4}},
    {"a palette write before the part's first frame", &recoloured, 70, {}, 3, 6, {200, 200, 5}},
    {"a palette write between two frames of the part", &recoloured, 70, {}, 1, 4, {2, 2, 200}},
    {"at 60 fps, a present one tick after a frame's instant waits for the next", &at_60, 60, {{0, 3500}}, 0, 0,
     {1, 2, 3}},
    {"a part at 60 fps", &at_60, 60, {{0, 3500}}, 1, 3, {2, 3}},
};

struct scratch_folder {
    std::string path;
    scratch_folder()
    {
        char name[] = "/tmp/video_window_test.XXXXXX";
        path = ::mkdtemp(name) != nullptr ? name : "";
    }
    ~scratch_folder()
    {
        std::remove((path + "/frames").c_str());
        ::rmdir(path.c_str());
    }
};

// The first byte of each raw frame in path (4 x 2 pixels of 4 bytes).
std::vector<int> first_bytes(const std::string& path)
{
    std::vector<int> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    unsigned char frame[32];
    while (f != nullptr && std::fread(frame, 1, sizeof frame, f) == sizeof frame)
        bytes.push_back(frame[0]);
    if (f != nullptr)
        std::fclose(f);
    return bytes;
}

// An export of the script's raw frames (4 x 2, lossless, scale 1) into folder/frames, laid out.
void lay_out(video_export& x, const std::vector<happening>& script, std::int64_t length, int fps,
             const std::vector<video_clip>& clips, const std::string& folder)
{
    x.opt.raw = x.opt.lossless = true;
    x.opt.scale = 1;
    x.opt.fps = fps;
    x.opt.out = folder + "/frames";
    x.width = 4;
    x.height = 2;
    x.demo.plan = [length] { return video_plan{length, {}}; };
    x.demo.run = [&script, length](const video_sink& sink) { return run_script(script, length, sink); };
    std::string error;
    ASSERT_EQ(video_export_choose(x, error), 0) << error;
    x.clips = clips;
    ASSERT_EQ(video_export_lay_out(x, error), 0) << error;
}

TEST(VideoWindow, EachFrameShowsTheLastPresentAtOrBeforeItsInstantWithinTheWindow)
{
    constexpr std::int64_t length = 7000;
    for (const window_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scratch_folder folder;
        ASSERT_FALSE(folder.path.empty());
        video_export x;
        lay_out(x, *c.script, length, c.fps, c.clips, folder.path);
        ASSERT_FALSE(HasFatalFailure());
        std::string error;
        std::vector<std::int64_t> told_done;   // frames.done each time the part was told done
        video_part_progress shared{};
        if (c.last == 0) {
            EXPECT_EQ(video_export_plan(x), "");
            ASSERT_EQ(video_export_encode(x, error), 0) << error;
        } else {
            x.first = c.first;
            x.last = c.last;
            x.shared = &shared;
            x.part_done = [&told_done](video_export& e) { told_done.push_back(e.frames.done); };
            // What the part tells the parent's progress after each present: from 0 (nothing sent yet,
            // however far before the window the run still is), never falling.
            std::vector<std::int64_t> progress;
            x.demo.run = [&shared, &progress, run = x.demo.run](const video_sink& sink) {
                video_sink watched = sink;
                watched.frame = [&](std::int64_t ticks, const std::uint8_t* frame, std::size_t row_bytes) {
                    sink.frame(ticks, frame, row_bytes);
                    progress.push_back(std::int64_t(shared.done));
                };
                return run(watched);
            };
            ASSERT_EQ(video_export_window(x, x.opt.out, error), 0) << error;
            EXPECT_EQ(told_done, std::vector<std::int64_t>{c.last});
            const std::int64_t done = shared.done;
            EXPECT_EQ(done, c.last - c.first);
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            if (!progress.empty()) {
                EXPECT_GE(*std::min_element(progress.begin(), progress.end()), 0);
            }
        }
        EXPECT_EQ(first_bytes(x.opt.out), c.shown);
    }
}

// The windows video_parts_cuts makes, each exported as a part's process would, hold the whole export's
// frames end to end: none twice, none left out, at every boundary (on a scene's start or between).
TEST(VideoWindow, ThePartsWindowsJoinedAreTheWholeRun)
{
    // Ten seconds, a present every 1000 ticks, a tick or two late every third, nine indices in turn.
    constexpr std::int64_t length = 700000;
    std::vector<happening> script;
    for (int k = 0; k < 700; ++k)
        script.push_back({1000 * k + k % 3, 1 + k % 9});
    // The scene's first frame: the first whose instant (from the clip's start at 3500) is at or after it.
    struct rate {
        int fps;
        std::int64_t scene_frame;
    };
    for (const rate r : {rate{70, 337}, rate{24, 116}}) {
        const int fps = r.fps;
        for (const int jobs : {2, 3}) {
            SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(jobs) + " jobs");
            const scratch_folder folder;
            ASSERT_FALSE(folder.path.empty());
            video_export whole;
            lay_out(whole, script, length, fps, {{3500, length}}, folder.path);
            ASSERT_FALSE(HasFatalFailure());
            // A scene's start within reach of a cut at each rate and number of jobs: that cut moves to it.
            const std::vector<std::int64_t> cuts = video_parts_cuts(whole.frames, {{"scene", 340000}}, jobs);
            ASSERT_EQ(cuts.size(), std::size_t(2 * jobs + 1));
            EXPECT_NE(std::find(cuts.begin(), cuts.end(), r.scene_frame), cuts.end());
            std::string error;
            ASSERT_EQ(video_export_window(whole, whole.opt.out, error), 0) << error;
            const std::vector<int> frames = first_bytes(whole.opt.out);
            ASSERT_EQ(std::int64_t(frames.size()), whole.frames.total);
            std::vector<int> joined;
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                video_export part;
                lay_out(part, script, length, fps, {{3500, length}}, folder.path);
                ASSERT_FALSE(HasFatalFailure());
                video_part_progress shared{};
                part.first = cuts[i];
                part.last = cuts[i + 1];
                part.shared = &shared;
                part.part_done = [](video_export&) {};
                ASSERT_EQ(video_export_window(part, part.opt.out, error), 0) << error;
                const std::vector<int> got = first_bytes(part.opt.out);
                EXPECT_EQ(std::int64_t(got.size()), cuts[i + 1] - cuts[i]) << "part " << i;
                joined.insert(joined.end(), got.begin(), got.end());
            }
            EXPECT_EQ(joined, frames);
        }
    }
}

}  // namespace
