// sdl_backend_test.cpp -- the SDL back-end over SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx.h"
#include "sdl_backend.h"
#include "vbe_interface.h"
#include "vga_fonts.h"
#include "vid.h"

namespace {

// Exercises the vid calls of the SDL back-end without a real window. SetUp selects the dummy
// driver, probes with vid_detect and fills in the preset request; a test then opens the mode with
// vid_set_mode and looks at sdl_screen, vid_settings and the back buffer, and TearDown shuts down
// even after a failed mode set. The remaining tests need no open mode: they check the row copy,
// the fonts and the small helpers directly.
class SdlBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the probe, since SDL reads the variable when its video part starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(vid_detect(), 0);
        gfx_request_mode();
        // Comes after gfx_request_mode, which would put it back to 0. With the mode number below
        // it is a marker that vid_set_mode has to clear.
        vid_settings.use_mtrr_wc = 1;
        vid_settings.mode = 0x1234;
    }
    void TearDown() override { vid_shutdown(); }
};

TEST_F(SdlBackend, PresetModeOpensWithoutSettingsFile)
{
    // An empty path names no settings file; 1 means the mode opened from the preset request.
    ASSERT_EQ(vid_set_mode(""), 1);
    // SDL_HWSURFACE (1), SDL_HWPALETTE (0x20000000) and SDL_DOUBLEBUF (0x40000000); full screen
    // would add 0x80000000.
    EXPECT_EQ(sdl_screen.requested_flags, 0x60000001u);   // a window with a hardware palette
    EXPECT_EQ(vid_settings.width, 800);
    EXPECT_EQ(vid_settings.height, 600);
    EXPECT_EQ(vid_settings.bpp, 8);
    EXPECT_EQ(vid_settings.bytes_per_pixel, 1);
    EXPECT_EQ(vid_settings.bytes_per_line, 800);
    EXPECT_EQ(vid_settings.frame_size, 480000u);
    EXPECT_FLOAT_EQ(vid_settings.aspect, 1.0f);
    EXPECT_EQ(vid_settings.mode, 0);
    EXPECT_EQ(vid_settings.use_crtc, 0);
    EXPECT_EQ(vid_settings.use_mtrr_wc, 0);
    EXPECT_EQ(vid_settings.use_lfb, 0);
    EXPECT_EQ(vbe_bank_remainder, 0u);
    EXPECT_EQ(vbe_bank_size, 0u);
    EXPECT_EQ(vbe_saved_bios_mode, 0);
    ASSERT_NE(sdl_screen.surface, nullptr);
    EXPECT_EQ(sdl_screen.surface->format->BitsPerPixel, 8);
    EXPECT_TRUE(sdl_surface_is_direct(sdl_screen.surface));
    EXPECT_EQ(back_buffer, sdl_screen.surface->pixels);
    // The library writes the surface's own pixels, row after row.
    ASSERT_NE(back_buffer, nullptr);
    // Filling frame_size bytes in one go is valid only because the surface is direct, with no
    // padding between rows.
    std::memset(back_buffer, 5, vid_settings.frame_size);
    EXPECT_EQ(vid_flip(0), vid_flip(1));
}

TEST_F(SdlBackend, ProbeFillsTheRecordAndASecondProbeReplacesTheTexts)
{
    EXPECT_EQ(vid_info.version, 20);
    EXPECT_STREQ(vid_info.signature, "SDL");
    EXPECT_STREQ(vid_info.oem_string, "wrapper");
    EXPECT_STREQ(vid_info.vendor_name, "Simple DirectMedia Layer 1.2.8");
    EXPECT_EQ(std::strlen(vid_info.product_name), 15u);
    EXPECT_STREQ(vid_info.product_revision, "dummy");
    EXPECT_EQ(vid_info.mode_count, 0);
    EXPECT_EQ(vid_info.modes, nullptr);
    ASSERT_EQ(vid_detect(), 0);
    EXPECT_STREQ(vid_info.oem_string, "wrapper");
    EXPECT_STREQ(vid_info.product_revision, "dummy");
}

// Components pass unscaled, unlike the VGA's 6-bit DAC entries: 20 must arrive as 20, not as 20 /
// 4 = 5.
TEST_F(SdlBackend, SetColorTakesEightBitComponents)
{
    ASSERT_EQ(vid_set_mode(""), 1);
    vid_set_color(8, 255, 255, 255);
    vid_set_color(9, 20, 60, 120);
    const SDL_Color* colours = sdl_screen.surface->format->palette->colors;
    EXPECT_EQ(colours[8].r, 255);
    EXPECT_EQ(colours[8].g, 255);
    EXPECT_EQ(colours[8].b, 255);
    EXPECT_EQ(colours[9].r, 20);
    EXPECT_EQ(colours[9].g, 60);
    EXPECT_EQ(colours[9].b, 120);
}

TEST_F(SdlBackend, ShutdownReleasesTheTexts)
{
    ASSERT_EQ(vid_set_mode(""), 1);
    vid_shutdown();
    EXPECT_EQ(vid_info.oem_string, nullptr);
    EXPECT_EQ(vid_info.vendor_name, nullptr);
    EXPECT_EQ(vid_info.product_name, nullptr);
    EXPECT_EQ(vid_info.product_revision, nullptr);
    EXPECT_EQ(back_buffer, nullptr);
    ASSERT_EQ(vid_detect(), 0);   // TearDown shuts down once more
}

TEST(SdlSurface, PaddedRowsAreCopiedRowByRowAtThePitch)
{
    // Each row carries 808 - 801 = 7 bytes of padding, so the surface cannot serve as the back
    // buffer. Row 1 starts at byte 808 of the surface but at 801 of the frame.
    constexpr int width = 801, height = 3, pitch = 808;
    std::vector<std::uint8_t> pixels(pitch * height, 0xEE);
    // SDL uses the vector's memory without owning it, so pixels must outlive the surface.
    SDL_Surface* padded = SDL_CreateRGBSurfaceFrom(pixels.data(), width, height, 8, pitch, 0, 0, 0, 0);
    ASSERT_NE(padded, nullptr);
    EXPECT_FALSE(sdl_surface_is_direct(padded));
    std::vector<std::uint8_t> frame(width * height);
    // 801 is no multiple of 251, so rows start on different values (row 1 on 48) and a row copied
    // from the wrong place shows.
    for (int i = 0; i < width * height; ++i)
        frame[std::size_t(i)] = std::uint8_t(i % 251);
    sdl_copy_rows(frame.data(), padded);
    int wrong = 0, padding_touched = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            wrong += pixels[std::size_t(y * pitch + x)] != frame[std::size_t(y * width + x)];
        for (int x = width; x < pitch; ++x)
            padding_touched += pixels[std::size_t(y * pitch + x)] != 0xEE;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(padding_touched, 0);
    SDL_FreeSurface(padded);
}

TEST_F(SdlBackend, SurfaceSdlRefusesGivesResult3)
{
    vid_settings.width = 65535;
    vid_settings.height = 65535;
    EXPECT_EQ(vid_set_mode(""), 3);
}

TEST_F(SdlBackend, FailedSecondProbeGivesResult5WithSdlsMessage)
{
    // With SDL shut down, vid_set_mode has to start it again, and now meets a driver name that
    // does not exist.
    SDL_Quit();
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(vid_set_mode(""), 5);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 can match only at the start, so this is a prefix test; the rest is
    // SDL's own text.
    EXPECT_EQ(out.rfind("Unable to init SDL: ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(SdlFonts, SelectedFontsCopyTheVgaTables)
{
    struct font_case {
        std::uint8_t height;
        const std::uint8_t* table;
        std::size_t size;
    };
    // Sizes are 256 codes times one byte per row: 256 * 14 = 3584.
    const font_case cases[] = {{8, vga_font_8x8, 2048}, {14, vga_font_8x14, 3584}, {16, vga_font_8x16, 4096}};
    for (const font_case& c : cases) {
        const vid_font f = vid_select_font(8, c.height);
        EXPECT_EQ(f.glyph_width, 8);
        EXPECT_EQ(f.glyph_height, c.height);
        EXPECT_EQ(f.first_code, 0);
        EXPECT_EQ(f.last_code, 255);
        EXPECT_EQ(std::memcmp(f.glyphs, c.table, c.size), 0) << int(c.height);
    }
    // The full block (DBh) fills every row of its cell in every size.
    for (const font_case& c : cases)
        for (int r = 0; r < c.height; ++r)
            EXPECT_EQ(c.table[0xDB * c.height + r], 0xFF);
}

TEST(SdlHelpers, WindowsVersionFollowsTheEnvironment)
{
    // All three spellings go first, so the machine's own environment cannot decide the result.
    for (const char* name : {"SystemRoot", "systemroot", "SYSTEMROOT"})
        unsetenv(name);
    EXPECT_EQ(vid_windows_version(), 0x0400);
    setenv("systemroot", "C:\\WINDOWS", 1);
    EXPECT_EQ(vid_windows_version(), 0x0500);
    unsetenv("systemroot");
    // Segment times 16 plus offset: 0xC0000 + 0x10.
    EXPECT_EQ(vbe_real_to_linear(0xC000, 0x0010), 0xC0010u);
    EXPECT_EQ(vbe_real_to_linear(0, 0), 0u);
}

}  // namespace
