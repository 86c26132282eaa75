// window_test.cpp -- the export's frame window on a scripted source: which present each frame of the whole
// run, of clips and of a part's window shows, the window's first frame carrying what came before it, the
// last frame sent and nothing after, the part told done at its last frame, all in the raw frames written.
#include <gtest/gtest.h>
#include <unistd.h>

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

struct window_case {
    const char* name;
    int fps;
    std::vector<video_clip> clips;       // empty: the whole run
    std::int64_t first, last;            // the window; last 0: the whole export, not a part
    std::vector<int> shown;              // the first byte of each frame written
};

// At 70 fps a frame every 1000 ticks. Presents at 0 (1), 1000 (2), 2001 (3), 4999 (4) and 5000 (5) of a
// 7000-tick run: a present at a frame's instant shows in it, one a tick later only in the next.
const std::vector<happening> presents = {{0, 1}, {1000, 2}, {2001, 3}, {4999, 4}, {5000, 5}};
// The same with entry 3 recoloured at 2500, between frame 2 and the part of the window that shows it.
const std::vector<happening> recoloured = {{0, 1}, {1000, 2}, {2001, 3}, {2500, 3, 200}, {4999, 4}, {5000, 5}};
// At 60 fps frame 1 is at 1166.67 ticks and frame 2 at 2333.33.
const std::vector<happening> at_60 = {{0, 1}, {1166, 2}, {1167, 3}, {2334, 4}};

struct scripted {
    const std::vector<happening>* script;
    window_case c;
};

const scripted cases[] = {
    {&presents, {"the whole run", 70, {}, 0, 0, {1, 2, 2, 3, 3, 5, 5}}},
    {&presents, {"a part from frame 2 shows the present made before it", 70, {}, 2, 5, {2, 3, 3}}},
    {&presents, {"a part of one frame", 70, {}, 3, 4, {3}}},
    {&presents, {"a part to the run's end", 70, {}, 5, 7, {5, 5}}},
    {&presents, {"a part from the first frame", 70, {}, 0, 2, {1, 2}}},
    {&presents, {"clips: a present at a clip's start shows in its first frame; none at its end", 70,
                 {{1000, 3000}, {4999, 6000}}, 0, 0, {2, 2, 4, 5}}},
    {&presents, {"a part across two clips", 70, {{1000, 3000}, {4999, 6000}}, 1, 3, {2, 4}}},
    {&recoloured, {"a palette write before the part's first frame", 70, {}, 3, 6, {200, 200, 5}}},
    {&recoloured, {"a palette write between two frames of the part", 70, {}, 1, 4, {2, 2, 200}}},
    {&at_60, {"at 60 fps, a present one tick after a frame's instant waits for the next", 60, {{0, 3500}}, 0, 0,
              {1, 2, 3}}},
    {&at_60, {"a part at 60 fps", 60, {{0, 3500}}, 1, 3, {2, 3}}},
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

TEST(VideoWindow, EachFrameShowsTheLastPresentAtOrBeforeItsInstantWithinTheWindow)
{
    constexpr std::int64_t length = 7000;
    for (const scripted& s : cases) {
        const window_case& c = s.c;
        SCOPED_TRACE(c.name);
        const scratch_folder folder;
        ASSERT_FALSE(folder.path.empty());
        video_export x;
        x.opt.raw = x.opt.lossless = true;
        x.opt.scale = 1;
        x.opt.fps = c.fps;
        x.opt.out = folder.path + "/frames";
        x.width = 4;
        x.height = 2;
        x.demo.plan = [] { return video_plan{length, {}}; };
        x.demo.run = [&s](const video_sink& sink) { return run_script(*s.script, length, sink); };
        std::string error;
        ASSERT_EQ(video_export_choose(x, error), 0) << error;
        x.clips = c.clips;
        ASSERT_EQ(video_export_lay_out(x, error), 0) << error;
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
            ASSERT_EQ(video_export_window(x, x.opt.out, error), 0) << error;
            EXPECT_EQ(told_done, std::vector<std::int64_t>{c.last});
            const std::int64_t done = shared.done;
            EXPECT_EQ(done, c.last - c.first);
        }
        EXPECT_EQ(first_bytes(x.opt.out), c.shown);
    }
}

}  // namespace
