// dpmi_test.cpp -- the DPMI host: descriptors, physical mappings and copies through them to the linear
// frame buffer.
#include <cstring>
#include <vector>

#include "pc_fixture.h"

namespace {

using PcDpmi = Machine;

TEST_F(PcDpmi, DescriptorsAreHandedOutAndTakenBack)
{
    std::uint16_t a = 0, b = 0;
    ASSERT_EQ(dos_alloc_descriptor(a), 0);
    ASSERT_EQ(dos_alloc_descriptor(b), 0);
    EXPECT_NE(a, b);
    // Bits 0 to 2 of a selector are its privilege level and table flag; 7 means ring 3 in the
    // local table.
    EXPECT_EQ(a & 7, 7);
    EXPECT_EQ(dos_set_segment_base(a, 0x84000000), 0);
    EXPECT_EQ(dos_set_segment_limit(a, 999), 0);
    EXPECT_EQ(dos_free_descriptor(a), 0);
    EXPECT_EQ(dos_free_descriptor(a), 1);
    // A freed selector is refused here as well, but only the second free above is counted in
    // bad_frees.
    EXPECT_EQ(dos_set_segment_base(a, 0), 1);
    EXPECT_EQ(pc.faults.bad_frees, 1u);
}

TEST_F(PcDpmi, MappingBelowOneMegabyteOrOnAFailingHostIsRefused)
{
    std::uint32_t linear = 0;
    // 0xA0000 lies below 0x100000, and the next call has a good address but a length of zero; each
    // is enough for a refusal.
    EXPECT_EQ(dos_map_physical(0xA0000, 65536, linear), 1);
    EXPECT_EQ(dos_map_physical(0xC0000000, 0, linear), 1);
    EXPECT_EQ(dos_map_physical(0xC0000000, 480000, linear), 0);
    EXPECT_GE(linear, 0x84000000u);
    start("mapping_fails");
    EXPECT_EQ(dos_map_physical(0xC0000000, 480000, linear), 1);
}

TEST_F(PcDpmi, CopiesThroughADescriptorReachTheLinearFrameBuffer)
{
    std::uint32_t linear = 0;
    // The mapping begins 4096 bytes into the frame buffer, so offset 0 of the segment is
    // pc.video[4096].
    ASSERT_EQ(dos_map_physical(0xC0000000 + 4096, 8192, linear), 0);
    std::uint16_t s = 0;
    ASSERT_EQ(dos_alloc_descriptor(s), 0);
    dos_set_segment_base(s, linear);
    // A limit is the last valid offset, not a size: 8192 bytes end at 8191.
    dos_set_segment_limit(s, 8191);
    std::vector<std::uint8_t> data(8192);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 3);
    dos_copy_to_segment(s, 0, data.data(), data.size());
    EXPECT_EQ(std::memcmp(pc.video.data() + 4096, data.data(), data.size()), 0);
    // One byte past the limit: refused whole, as the host would fault.
    dos_copy_to_segment(s, 1, data.data(), data.size());
    EXPECT_EQ(pc.faults.segment_overruns, 1u);
    // Had the refused copy written anything from offset 1, this byte would now be data[0], which
    // is 0, instead of 3.
    EXPECT_EQ(pc.video[4096 + 1], data[1]);
    dos_free_descriptor(s);
    dos_copy_to_segment(s, 0, data.data(), 1);
    EXPECT_EQ(pc.faults.segment_overruns, 2u);
}

TEST_F(PcDpmi, ProcessorIdentificationOfTheProfile)
{
    EXPECT_TRUE(dos_eflags_id_flips());
    EXPECT_TRUE(pc.eflags_id);
    std::uint32_t a, b, c, d;
    dos_cpuid(1, a, b, c, d);
    EXPECT_EQ(a, 0x0543u);
    EXPECT_EQ(d, 0x008001BFu);
    dos_cpuid(0, a, b, c, d);
    char vendor[13] = {};
    // CPUID leaf 0 gives the vendor text in the order EBX, EDX, ECX.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    EXPECT_STREQ(vendor, "TributePCSim");
    start("cpu386");
    EXPECT_FALSE(dos_eflags_id_flips());
}

}  // namespace
