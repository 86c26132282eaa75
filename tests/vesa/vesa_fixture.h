// vesa_fixture.h -- the VESA back-end's tests on a freshly powered simulated PC of a chosen profile.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_settings.h"
#include "gfx.h"
#include "pc.h"
#include "vbe.h"

// The preset 800 x 600 x 8 banked mode on each window granularity: the bank size, the whole banks of one
// frame and the bytes of the last, partial one. The mode set's and the present's tests share them.
struct bank_case {
    const char* profile;
    std::uint32_t bank_size;
    std::uint16_t whole_banks;
    std::uint32_t remainder;
};
inline const bank_case bank_cases[] = {{"s3", 65536, 7, 21248}, {"gran4k", 4096, 117, 768}, {"gran16k", 16384, 29, 4864}};
inline std::string bank_case_name(const ::testing::TestParamInfo<bank_case>& p) { return p.param.profile; }

class VesaOnPc : public ::testing::Test {
protected:
    // Powers on a machine of the profile, tracing every seam call, and gives the library the state of a
    // program that has just started.
    void start(const char* profile)
    {
        std::string error;
        ASSERT_TRUE(pc_power_on_profile(profile, {.record_in_memory = true, .trace = true}, error)) << error;
        fake_settings = fake_settings_file{};
        vid_settings = {};
        vbe_saved_bios_mode = 3;
        vbe_bank_size = 0;
        vbe_bank_count = 0;
        vbe_bank_remainder = 0;
        vbe_current_bank = 0;
        vbe_lfb_selector = 0;
        vbe_lfb_address = 0;
    }
    // The request gfx_init makes, or another size and depth.
    static void request(std::uint16_t width = gfx_mode_width, std::uint16_t height = gfx_mode_height,
                        std::uint16_t bpp = gfx_mode_bpp,
                        std::uint8_t use_lfb = 0)
    {
        vid_settings.width = width;
        vid_settings.height = height;
        vid_settings.bpp = bpp;
        vid_settings.use_lfb = use_lfb;
        vid_settings.use_vsync = 1;
        vid_settings.use_mtrr_wc = 0;
    }
    void TearDown() override
    {
        vid_shutdown();
        pc_power_off();
    }

    // The real-mode interrupts of the trace, optionally of one AX only.
    static std::vector<pc_event> interrupts(std::uint16_t ax = 0)
    {
        std::vector<pc_event> out;
        for (const pc_event& e : pc.events)
            if (e.kind == pc_event_kind::real_int && (ax == 0 || std::uint16_t(e.in.eax) == ax))
                out.push_back(e);
        return out;
    }
    static std::size_t count_events(pc_event_kind kind)
    {
        std::size_t n = 0;
        for (const pc_event& e : pc.events)
            n += e.kind == kind;
        return n;
    }
    static void forget_events() { pc.events.clear(); }
};
