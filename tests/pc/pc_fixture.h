// pc_fixture.h -- a freshly powered simulated PC for the machine's own tests, and BIOS calls on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc.h"

class Machine : public ::testing::Test {
protected:
    void start(const char* profile = "s3", pc_clock_kind clock = pc_clock_kind::virtual_time)
    {
        std::string error;
        ASSERT_TRUE(pc_power_on_profile(profile, {.clock = clock, .record_in_memory = true}, error)) << error;
    }
    void SetUp() override { start(); }
    void TearDown() override { pc_power_off(); }

    // int 10h with AX (and BX, CX, DX), ES:DI at the transfer area; the registers as they came back.
    static dos_regs int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0)
    {
        dos_regs r{};
        r.eax = ax;
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        r.es = std::uint16_t(dos_transfer_area() >> 4);
        r.edi = dos_transfer_area() & 0xF;
        dos_real_int(0x10, r);
        return r;
    }
    static std::uint16_t ax_of(const dos_regs& r) { return std::uint16_t(r.eax); }
    static std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
    static std::uint32_t le32(const std::uint8_t* p) { return std::uint32_t(le16(p)) | std::uint32_t(le16(p + 2)) << 16; }
};
