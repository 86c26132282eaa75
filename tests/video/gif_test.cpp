// gif_test.cpp -- the GIF writer alone on small screens, read back with giflib: which images it writes
// (the changed rectangle, scaled; a local colour table only where the global one lacks a colour), their
// delays, a still longer than one delay can hold, and the rates it takes.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "video_gif.h"

namespace {

// Position and size are in output pixels, after scaling, and delay is in hundredths of a second,
// the unit a GIF stores.
struct image {
    int left, top, width, height, delay;
    // True when the image carries its own colour table, false when it is drawn with the file's
    // global one.
    bool local;
    // Lets EXPECT_EQ compare whole lists of images, every field counting.
    bool operator==(const image&) const = default;
};

// Found by gtest when a comparison fails, so that the message shows the images in readable form
// instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const image& i)
{
    return o << "{" << i.left << "," << i.top << " " << i.width << "x" << i.height << " delay " << i.delay
             << (i.local ? " local" : " global") << "}";
}

// What a change does to the screen before frame number `at` is taken.
struct step {
    // Counted from 0; a step at or past the case's frame count would never run.
    int at;
    std::function<void(video_screen&)> change;
};

// One run of the writer: the steps alter a 4 x 3 screen as the frames are taken, and images is the
// exact list expected in the file.
struct gif_case {
    const char* name;
    int fps, scale, frames;
    std::vector<step> steps;
    std::vector<image> images;
};

void colour(video_screen& s, int i, video_rgb c) { video_screen_colour(s, std::uint8_t(i), c); }
void pixel(video_screen& s, int x, int y, int index)
{
    // Works on a copy, so the screen still holds its old indices when the altered frame is handed
    // in whole.
    std::vector<std::uint8_t> frame = s.indices;
    frame[std::size_t(y * s.width + x)] = std::uint8_t(index);
    video_screen_frame(s, frame.data(), std::size_t(s.width));
}

TEST(VideoGif, WritesTheChangedRectangleForAsLongAsItShows)
{
    // In the first case a frame lasts 2 hundredths: frames 0 and 1 make the delay of 4, then the
    // two pixels of index 2 at (1,1) and (2,1) turn blue, giving 4 x 2 at (2,2) once doubled. In
    // the second, frames 0 to 700 stand for 70100 hundredths, split into 65535, the most a 16-bit
    // delay holds, and 4565. In the third, index 1 lies at (2,0), (3,0) and (3,1), so the
    // rectangle around them is 2 x 2 and takes in one unchanged pixel.
    const std::vector<gif_case> cases = {
        {"a palette write recolours only its pixels; an index change that looks the same adds nothing", 50, 2, 4,
         {{2, [](video_screen& s) { colour(s, 2, {0, 0, 255}); }},
          {3, [](video_screen& s) { pixel(s, 3, 2, 3); }}},
         {{0, 0, 8, 6, 4, false}, {2, 2, 4, 2, 4, true}}},
        {"a still longer than 655.35 s goes on as one unchanged pixel", 1, 1, 702,
         {{701, [](video_screen& s) { pixel(s, 0, 0, 1); }}},
         {{0, 0, 4, 3, 65535, false}, {0, 0, 1, 1, 70100 - 65535, true}, {0, 0, 1, 1, 100, false}}},
        {"colours back as the global table holds them need no local table", 25, 1, 3,
         {{1, [](video_screen& s) { colour(s, 1, {9, 9, 9}); }},
          {2, [](video_screen& s) { colour(s, 1, {255, 0, 0}); }}},
         {{0, 0, 4, 3, 4, false}, {2, 0, 2, 2, 4, true}, {2, 0, 2, 2, 4, false}}},
    };
    char folder[] = "/tmp/video-gif-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (const gif_case& c : cases) {
        SCOPED_TRACE(c.name);
        video_screen s;
        video_screen_start(s, 4, 3);
        const std::uint8_t start[12] = {0, 0, 1, 1, 0, 2, 2, 1, 0, 0, 0, 0};
        video_screen_frame(s, start, 4);
        colour(s, 1, {255, 0, 0});
        colour(s, 2, {0, 255, 0});
        const std::string path = std::string(folder) + "/case.gif";
        video_gif g;
        std::string error;
        ASSERT_TRUE(video_gif_start(g, path, 4, 3, c.scale, c.fps, error)) << error;
        for (int k = 0; k < c.frames; ++k) {
            // Changes come before the frame is taken, so a step at 2 first shows in the third
            // frame.
            for (const step& st : c.steps)
                if (st.at == k)
                    st.change(s);
            ASSERT_TRUE(video_gif_frame(g, s, error)) << error;
        }
        // The last image's delay is settled only here, since no later change ends it; the file is
        // read back after this.
        ASSERT_TRUE(video_gif_finish(g, error)) << error;

        int code = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
        ASSERT_NE(gif, nullptr) << GifErrorString(code);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        EXPECT_EQ(gif->SWidth, 4 * c.scale);
        EXPECT_EQ(gif->SHeight, 3 * c.scale);
        std::vector<image> got;
        // Rebuilds the picture as a viewer would, painting the images over one another in file
        // order.
        std::vector<std::uint8_t> canvas(std::size_t(gif->SWidth * gif->SHeight) * 3, 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& im = gif->SavedImages[i];
            GraphicsControlBlock gcb{};
            EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
            // Each image must stay in place, because the next covers only its own rectangle.
            EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
            got.push_back({im.ImageDesc.Left, im.ImageDesc.Top, im.ImageDesc.Width, im.ImageDesc.Height, gcb.DelayTime,
                           im.ImageDesc.ColorMap != nullptr});
            // A local table replaces the global one for its image alone.
            const ColorMapObject* map = im.ImageDesc.ColorMap != nullptr ? im.ImageDesc.ColorMap : gif->SColorMap;
            for (int y = 0; y < im.ImageDesc.Height; ++y)
                for (int x = 0; x < im.ImageDesc.Width; ++x) {
                    const GifColorType& col = map->Colors[im.RasterBits[y * im.ImageDesc.Width + x]];
                    // The image's own rows and columns are shifted by its corner to find the place
                    // on the full canvas.
                    std::uint8_t* at = &canvas[std::size_t((im.ImageDesc.Top + y) * gif->SWidth + im.ImageDesc.Left + x) * 3];
                    at[0] = col.Red;
                    at[1] = col.Green;
                    at[2] = col.Blue;
                }
        }
        DGifCloseFile(gif, &code);
        EXPECT_EQ(got, c.images);
        // The last image leaves the screen as it stands, scaled.
        for (int y = 0; y < 3 * c.scale; ++y)
            for (int x = 0; x < 4 * c.scale; ++x) {
                // Whole division leads back to the source pixel: at scale 2, output column 5 is
                // source column 2.
                const video_rgb& want = s.palette[s.indices[std::size_t(y / c.scale * 4 + x / c.scale)]];
                const std::uint8_t* at = &canvas[std::size_t(y * 4 * c.scale + x) * 3];
                EXPECT_TRUE(at[0] == want[0] && at[1] == want[1] && at[2] == want[2]) << "pixel " << x << ", " << y;
            }
        // The next case reuses the name, and rmdir at the end needs an empty folder.
        std::remove(path.c_str());
    }
    ::rmdir(folder);
}

TEST(VideoGif, TakesTheRatesWhoseFramesStartOnWholeHundredths)
{
    std::vector<int> taken;
    for (int fps = 1; fps <= 1000; ++fps)
        if (video_gif_fps_holds(fps))
            taken.push_back(fps);
    // These are the divisors of 100 apart from 100 itself, whose frames would last a single
    // hundredth.
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 4, 5, 10, 20, 25, 50}));
    EXPECT_EQ(video_gif_fps_values(), "1, 2, 4, 5, 10, 20, 25 or 50");
}

TEST(VideoGif, AnUnwritableFolderIsReportedAndNothingIsLeft)
{
    video_gif g;
    std::string error;
    // The failure must come from the start call, before any frame is given.
    EXPECT_FALSE(video_gif_start(g, "/nonexistent/a.gif", 4, 3, 1, 50, error));
    EXPECT_NE(error.find("cannot write /nonexistent/a.gif"), std::string::npos) << error;
}

}  // namespace
