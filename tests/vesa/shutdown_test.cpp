// shutdown_test.cpp -- giving the display back: the saved BIOS mode, every block and the descriptor
// released once, mode 13h's early stop.
#include "vesa_fixture.h"

namespace {

using VbeShutdown = VesaOnPc;

// Checks what vid_shutdown restores and releases, by way of the simulated display, heap and
// descriptor table. It sets the saved BIOS mode, frees the back buffer, texts and table, and gives
// back the linear buffer's descriptor, clearing the globals so that another call is harmless. With
// mode 13h active it stops before the table, which the next probe then frees.
TEST_F(VbeShutdown, WithNoModeSetItSetsBiosMode3)
{
    start("s3");
    vid_shutdown();
    const auto calls = interrupts();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vector, 0x10);
    EXPECT_EQ(std::uint16_t(calls[0].in.eax), 0x0003);
    EXPECT_EQ(pc.display.bios_mode, 3);
    EXPECT_EQ(pc.faults.bad_frees, 0u);
}

TEST_F(VbeShutdown, RestoresTheSavedModeAndReleasesEverything)
{
    // Banked and linear modes hold the same six blocks; the linear one also owns a descriptor.
    for (std::uint8_t use_lfb : {0, 1}) {
        start("s3");
        request(800, 600, 8, use_lfb);
        ASSERT_EQ(vid_set_mode(""), 1);
        EXPECT_TRUE(pc.display.graphics);
        EXPECT_EQ(pc.heap_blocks, 6u);   // texts, table, back buffer
        vid_shutdown();
        EXPECT_FALSE(pc.display.graphics);
        EXPECT_EQ(pc.display.bios_mode, 3);
        EXPECT_EQ(back_buffer, nullptr);
        EXPECT_EQ(vid_info.oem_string, nullptr);
        EXPECT_EQ(vid_info.vendor_name, nullptr);
        EXPECT_EQ(vid_info.product_name, nullptr);
        EXPECT_EQ(vid_info.product_revision, nullptr);
        EXPECT_EQ(vid_info.modes, nullptr);
        EXPECT_EQ(vbe_lfb_selector, 0);
        EXPECT_EQ(vbe_lfb_address, 0u);
        EXPECT_EQ(pc.heap_blocks, 0u);
        for (const pc_descriptor& d : pc.descriptors)
            EXPECT_FALSE(d.used);
        // A second call sets the mode again and releases nothing further.
        forget_events();
        vid_shutdown();
        EXPECT_EQ(interrupts(0x0003).size(), 1u);
        EXPECT_EQ(pc.faults.bad_frees, 0u);
    }
}

// The mode is saved when vid_set_mode runs, so a program started in 13h returns there and the
// display rightly stays in graphics.
TEST_F(VbeShutdown, RestoresTheModeFoundAtTheModeSet)
{
    start("mode13");
    vbe_bios_set_mode(0x13);
    request();
    ASSERT_EQ(vid_set_mode(""), 1);
    EXPECT_EQ(vbe_saved_bios_mode, 0x13);
    vid_shutdown();
    EXPECT_EQ(pc.display.bios_mode, 0x13);
    EXPECT_TRUE(pc.display.graphics);
}

TEST_F(VbeShutdown, Mode13hStopsBeforeTheTable)
{
    start("mode13");
    request(320, 200, 8);
    ASSERT_EQ(vid_set_mode(""), 1);
    ASSERT_EQ(vid_settings.mode, 0x13);
    vid_shutdown();
    EXPECT_EQ(back_buffer, nullptr);
    EXPECT_EQ(vid_info.oem_string, nullptr);
    EXPECT_NE(vid_info.modes, nullptr);
    // The one block left is the mode table.
    EXPECT_EQ(pc.heap_blocks, 1u);
    // The next probe releases it.
    ASSERT_EQ(vid_detect(), 0);
    EXPECT_EQ(pc.heap_blocks, 5u);
    // Left at 0x13, the mode would make a later vid_shutdown stop early again and keep the new
    // table.
    vid_settings.mode = 0;
}

}  // namespace
