// sdl_settings_test.cpp -- the SDL back-end's mode set with and without a settings file, on SDL's dummy video driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gfx.h"
#include "sdl_backend.h"
#include "vid.h"

namespace {

// A complete settings file for 640 x 480 with the given switches.
std::string settings_text(unsigned set_crtc, unsigned bpp, unsigned use_lfb, unsigned use_mtrr_wc, unsigned use_vsync)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "[640 480]\n800 640 656 752 '-' NI\n525 480 490 492 '-'\n25.175\n"
                  "set_crtc = %u\nbpp = %u\nuse_lfb = %u\nuse_mtrr_wc = %u\nuse_vsync = %u\n",
                  set_crtc, bpp, use_lfb, use_mtrr_wc, use_vsync);
    return text;
}

class SdlModeSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The request gfx_init presets.
        vid_settings = {};
        gfx_request_mode();
    }
    void TearDown() override
    {
        vid_shutdown();
        std::filesystem::remove(path);
    }
    int set_mode_with(const std::string& text)
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return vid_set_mode(path.c_str());
    }

    // ctest runs the cases as processes side by side, so each takes a file of its own.
    std::string path = ::testing::TempDir() + "tribute_sdl_settings_" + std::to_string(getpid()) + ".txt";
};

// Each file asks for 640 x 480; the switches decide the flags, and vid_settings reports the surface.
TEST_F(SdlModeSet, FileSwitchesDecideTheFlags)
{
    struct flag_case {
        const char* name;
        std::string text;
        std::uint32_t flags;
        std::uint16_t bpp;
        std::uint8_t use_lfb, use_vsync;
    };
    const flag_case cases[] = {
        {"the preset switches", settings_text(1, 8, 0, 0, 1), 0x60000001, 8, 0, 1},
        {"use_lfb 1 asks for full screen", settings_text(1, 8, 1, 0, 1), 0xE0000001, 8, 1, 1},
        {"use_vsync 0 adds the asynchronous blit", settings_text(1, 8, 0, 0, 0), 0x60000005, 8, 0, 0},
        {"bpp 16 drops the hardware palette", settings_text(1, 16, 0, 0, 1), 0x40000001, 16, 0, 1},
        {"use_mtrr_wc 1 ends as 0", settings_text(1, 8, 0, 1, 1), 0x60000001, 8, 0, 1},
        {"set_crtc 0 changes nothing", settings_text(0, 8, 0, 0, 1), 0x60000001, 8, 0, 1},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(set_mode_with(c.text), vid_mode_file_read);
        EXPECT_EQ(sdl_screen.requested_flags, c.flags);
        ASSERT_NE(sdl_screen.surface, nullptr);
        EXPECT_EQ((sdl_screen.surface->flags & SDL_FULLSCREEN) != 0, c.use_lfb == 1);
        EXPECT_EQ(sdl_screen.surface->format->BitsPerPixel, c.bpp);
        EXPECT_EQ(vid_settings.width, 640);
        EXPECT_EQ(vid_settings.height, 480);
        EXPECT_EQ(vid_settings.bpp, c.bpp);
        EXPECT_EQ(vid_settings.bytes_per_pixel, c.bpp / 8);
        EXPECT_EQ(vid_settings.use_lfb, c.use_lfb);
        EXPECT_EQ(vid_settings.use_vsync, c.use_vsync);
        EXPECT_EQ(vid_settings.use_mtrr_wc, 0);
        EXPECT_EQ(vid_settings.use_crtc, 0);
        EXPECT_EQ(vid_settings.mode, 0);
        vid_shutdown();
    }
}

}  // namespace
