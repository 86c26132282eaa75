// probe_test.cpp -- the controller probe over every kind of controller: texts, "N/A" rules, the mode
// table and its 15-bit rule, failures, and what two probes hold on the heap.
#include <cstring>

#include "vesa_fixture.h"

namespace {

using VbeProbe = VesaOnPc;

// Runs vid_detect on many simulated controllers and checks the vid_info record, the mode table and
// the heap it leaves, then tests the helpers that copy real-mode text, convert addresses and find
// a mode. The probe works in two passes: it copies the texts and mode numbers out of the
// controller block, then asks 4F01h about each mode to fill a row. The order matters because both
// calls share one transfer area. vid_info owns its texts and table until the next probe or
// vid_shutdown releases them.
struct probe_case {
    const char* profile;
    std::uint8_t version;
    const char* signature;
    const char* oem;
    const char* vendor;
    const char* product;
    const char* revision;
    std::uint16_t mode_count;
    bool table;
};

const probe_case probe_cases[] = {
    {"s3", 20, "VESA", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 42, true},
    // A VBE 1.2 block's 2.0 fields are never read, whatever they hold.
    {"vbe12", 12, "VESA", "S3 Incorporated. Trio64", "N/A", "N/A", "N/A", 42, true},
    {"vbe30", 30, "VESA", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated VBE 3.0 controller", "tribute-pc 1", 42, true},
    {"no_vendor", 20, "VESA", "S3 Incorporated. Trio64", "N/A", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 42, true},
    {"lower_signature", 20, "vesa", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 42, true},
    // Texts and mode numbers kept where the next 4F01h writes: read before it.
    {"texts_in_block", 20, "VESA", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 42, true},
    // Unterminated at the end of conventional memory: cut there; a pointer past it gives "N/A".
    {"runaway", 20, "VESA", "RUNAWAY OEM TEXT", "N/A", "T", "tribute-pc 1", 256, true},
    {"list_null", 20, "VESA", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 0, false},
    {"list_empty", 20, "VESA", "S3 Incorporated. Trio64", "Tribute PC Simulator", "Simulated S3 Trio64 VBE 2.0", "tribute-pc 1", 0, true},
};

// A null list pointer and an empty list both give a count of 0, but the null one leaves modes null
// while the empty one still allocates a table. Code that reads the table must check the pointer as
// well as the count.
class VbeProbeFinds : public VbeProbe, public ::testing::WithParamInterface<probe_case> {};

TEST_P(VbeProbeFinds, TheRecordAndTable)
{
    const probe_case& c = GetParam();
    start(c.profile);
    ASSERT_EQ(vid_detect(), 0);
    EXPECT_EQ(vid_info.version, c.version);
    EXPECT_STREQ(vid_info.signature, c.signature);
    EXPECT_EQ(vid_info.memory_kb, 2048u);
    EXPECT_STREQ(vid_info.oem_string, c.oem);
    EXPECT_STREQ(vid_info.vendor_name, c.vendor);
    EXPECT_STREQ(vid_info.product_name, c.product);
    EXPECT_STREQ(vid_info.product_revision, c.revision);
    EXPECT_EQ(vid_info.mode_count, c.mode_count);
    EXPECT_EQ(vid_info.modes != nullptr, c.table);
    // The runaway card has text and a list that reach the end of conventional memory; this shows
    // that reading stopped at the edge.
    EXPECT_EQ(pc.faults.beyond_memory, 0u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VbeProbeFinds, ::testing::ValuesIn(probe_cases),
                         [](const auto& p) { return std::string(p.param.profile); });

// A mode whose block reports 16 bits with one reserved bit is listed as 15, which keeps 110h and
// 111h apart in a lookup although both may report 16.
TEST_F(VbeProbe, TableFollowsTheListWithTheFifteenBitRule)
{
    struct row {
        std::uint16_t mode;
        std::int16_t width, height, bpp;
    };
    // 110h reports 15 bits on the default card; on rgb16 it reports 16 with one reserved bit.
    const row s3_rows[] = {{0x100, 640, 400, 8}, {0x103, 800, 600, 8}, {0x108, 80, 60, 4}, {0x110, 640, 480, 15},
                           {0x111, 640, 480, 16}, {0x112, 640, 480, 32}, {0x209, 1152, 864, 15}};
    const row rgb16_rows[] = {{0x110, 640, 480, 15}, {0x111, 640, 480, 16}, {0x112, 640, 480, 24}};
    for (const char* profile : {"s3", "rgb16"}) {
        start(profile);
        ASSERT_EQ(vid_detect(), 0);
        const auto& rows = std::string(profile) == "s3" ? std::vector<row>(std::begin(s3_rows), std::end(s3_rows))
                                                        : std::vector<row>(std::begin(rgb16_rows), std::end(rgb16_rows));
        for (const row& r : rows) {
            const vid_mode_entry* found = nullptr;
            for (std::uint16_t i = 0; i < vid_info.mode_count; ++i)
                if (vid_info.modes[i].mode == r.mode)
                    found = &vid_info.modes[i];
            ASSERT_NE(found, nullptr) << profile << " " << std::hex << r.mode;
            EXPECT_EQ(found->width, r.width) << profile << " " << std::hex << r.mode;
            EXPECT_EQ(found->height, r.height) << profile << " " << std::hex << r.mode;
            EXPECT_EQ(found->bpp, r.bpp) << profile << " " << std::hex << r.mode;
        }
        // Rows keep the list's order.
        EXPECT_EQ(vid_info.modes[0].mode, 0x100);
        EXPECT_EQ(vid_info.modes[vid_info.mode_count - 1].mode, 0x209);
        vid_shutdown();
    }
}

// The mode number comes from the list, but the sizes are read from the transfer area whether or
// not the call succeeded. Row 103h therefore carries 102h's 4-bit depth, and a lookup for 800 x
// 600 x 8 will not match it.
TEST_F(VbeProbe, FailedModeInfoLeavesTheRowWithThePreviousBlock)
{
    start("mode_info_fails");
    ASSERT_EQ(vid_detect(), 0);
    // 103h follows 102h (800 x 600 x 4) in the list; its own 4F01h fails.
    EXPECT_EQ(vid_info.modes[3].mode, 0x103);
    EXPECT_EQ(vid_info.modes[3].width, 800);
    EXPECT_EQ(vid_info.modes[3].height, 600);
    EXPECT_EQ(vid_info.modes[3].bpp, 4);
}

TEST_F(VbeProbe, EveryTextAndModeNumberIsReadBeforeTheFirstModeInfoCall)
{
    start("texts_in_block");
    ASSERT_EQ(vid_detect(), 0);
    // The block's reserved part, where this controller keeps them, was overwritten by 4F01h.
    std::uint8_t area[64];
    dos_read_conventional(dos_transfer_area() + 34, area, sizeof area);
    // The first mode number, 0x100, was stored here, so a different value proves that the area was
    // overwritten while the table still has the right numbers.
    EXPECT_NE(vbe_load_le16(area), 0x100);
    EXPECT_EQ(vid_info.modes[0].mode, 0x100);
    EXPECT_EQ(vid_info.modes[3].width, 800);
    // One 4F01h call per listed mode, and none repeated.
    EXPECT_EQ(interrupts(0x4F01).size(), 42u);
}

struct failure_case {
    const char* profile;
    int result;
};

class VbeProbeFails : public VbeProbe, public ::testing::WithParamInterface<failure_case> {};

// Result 1 is a failed controller call and 2 a wrong signature. Neither leaves text, a table or a
// heap block behind, so no cleanup is owed after these two.
TEST_P(VbeProbeFails, WithEverythingResetAndNothingHeld)
{
    start(GetParam().profile);
    EXPECT_EQ(vid_detect(), GetParam().result);
    EXPECT_EQ(vid_info.version, 0);
    EXPECT_EQ(vid_info.signature[0], '\0');
    EXPECT_EQ(vid_info.memory_kb, 0u);
    EXPECT_EQ(vid_info.oem_string, nullptr);
    EXPECT_EQ(vid_info.vendor_name, nullptr);
    EXPECT_EQ(vid_info.mode_count, 0);
    EXPECT_EQ(vid_info.modes, nullptr);
    EXPECT_EQ(pc.heap_blocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VbeProbeFails,
                         ::testing::Values(failure_case{"no_info", 1}, failure_case{"bad_signature", 2}),
                         [](const auto& p) { return std::string(p.param.profile); });

// Unlike the earlier failures, this one keeps what was already copied: four text blocks stay
// allocated and mode_count says 42 beside a null table. The count must not be used to index modes
// without a null check.
TEST_F(VbeProbe, NoMemoryForTheTableKeepsTextsAndCount)
{
    start("no_table_memory");
    EXPECT_EQ(vid_detect(), 3);
    EXPECT_STREQ(vid_info.oem_string, "S3 Incorporated. Trio64");
    EXPECT_STREQ(vid_info.product_revision, "tribute-pc 1");
    EXPECT_EQ(vid_info.mode_count, 42);
    EXPECT_EQ(vid_info.modes, nullptr);
    EXPECT_EQ(pc.heap_blocks, 4u);
}

TEST_F(VbeProbe, ASecondProbeReleasesTheFirstOnesBlocks)
{
    start("s3");
    ASSERT_EQ(vid_detect(), 0);
    const std::size_t blocks = pc.heap_blocks, bytes = pc.heap_used;
    EXPECT_EQ(blocks, 5u);   // four texts and the table
    // The sum is the four texts, 4 bytes for their terminators, 42 rows of 8 bytes, and one byte
    // more for the table.
    EXPECT_EQ(bytes, std::strlen("S3 Incorporated. Trio64") + std::strlen("Tribute PC Simulator") +
                         std::strlen("Simulated S3 Trio64 VBE 2.0") + std::strlen("tribute-pc 1") + 4 + 42 * 8 + 1);
    ASSERT_EQ(vid_detect(), 0);
    // Equal block and byte counts after the second probe show that the old texts and table were
    // released and not merely replaced.
    EXPECT_EQ(pc.heap_blocks, blocks);
    EXPECT_EQ(pc.heap_used, bytes);
    EXPECT_EQ(vid_info.mode_count, 42);
    EXPECT_STREQ(vid_info.vendor_name, "Tribute PC Simulator");
    vid_shutdown();
    EXPECT_EQ(pc.heap_blocks, 0u);
    EXPECT_EQ(pc.faults.bad_frees, 0u);
}

// Address 0:0 means no text. F000:FFF0 is linear FFFF0h, which leaves 16 bytes, exactly the length
// of the text, so the copy ends at the memory limit with no terminator found. FFFF:0010 is
// 100000h, the first byte beyond, and gives null.
TEST_F(VbeProbe, CopyRealStringCases)
{
    start("runaway");
    struct copy_case {
        std::uint16_t segment, offset;
        const char* expected;   // null: no copy
    };
    const copy_case cases[] = {
        {0, 0, nullptr},
        {pc_rom_segment, std::uint16_t(pc.rom_texts[3]), "tribute-pc 1"},
        {0xF000, 0xFFF0, "RUNAWAY OEM TEXT"},   // runs to the end of conventional memory
        {0xFFFF, 0x0010, nullptr},              // the first byte past it
        {0xFFFF, 0xFFFF, nullptr},
    };
    for (const copy_case& c : cases) {
        char* copy = vbe_copy_real_string(c.segment, c.offset);
        if (c.expected == nullptr)
            EXPECT_EQ(copy, nullptr) << std::hex << c.segment << ":" << c.offset;
        else
            EXPECT_STREQ(copy, c.expected) << std::hex << c.segment << ":" << c.offset;
        // A copy belongs to the caller, who has to release it.
        dos_free(copy);
    }
    EXPECT_EQ(pc.faults.beyond_memory, 0u);
}

// Null therefore has two meanings, an unusable address or a failed allocation, and the caller
// cannot tell them apart.
TEST_F(VbeProbe, CopyRealStringGivesNullWhenTheHeapIsFull)
{
    start("no_table_memory");
    char* filler = static_cast<char*>(dos_alloc(200));
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(vbe_copy_real_string(pc_rom_segment, pc.rom_texts[0]), nullptr);
    dos_free(filler);
}

// FFFF:FFFF gives 10FFEFh, above 1 MB: the sum is not wrapped to 20 bits, and this is what lets
// the text copy recognise an address past conventional memory.
TEST(VbeRealToLinear, SegmentTimesSixteenPlusOffset)
{
    EXPECT_EQ(vbe_real_to_linear(0, 0), 0u);
    EXPECT_EQ(vbe_real_to_linear(0xC000, 0x0100), 0xC0100u);
    EXPECT_EQ(vbe_real_to_linear(0x2A41, 0x0004), 0x2A414u);
    EXPECT_EQ(vbe_real_to_linear(0xFFFF, 0xFFFF), 0x10FFEFu);
}

TEST(VbeFindMode, FirstMatchingRowWithThirtyTwoCountedAsTwentyFour)
{
    // Row 112h comes before 113h and 32 counts as 24, so requests for 24 and for 32 both stop at
    // 112h and row 113h is never returned.
    vid_mode_entry rows[] = {{0x112, 640, 480, 24}, {0x113, 640, 480, 32}, {0x110, 640, 480, 15},
                             {0x101, 640, 480, 8},  {0x103, 800, 600, 8}};
    // vid_info is global and rows lives on the stack, so the old pointer and count are put back at
    // the end; otherwise a later release would be handed an array that was never allocated.
    vid_mode_entry* saved = vid_info.modes;
    const std::uint16_t saved_count = vid_info.mode_count;
    vid_info.modes = rows;
    vid_info.mode_count = 5;
    struct lookup {
        std::uint16_t width, height, bpp, mode;
    };
    const lookup lookups[] = {
        {640, 480, 32, 0x112}, {640, 480, 24, 0x112}, {640, 480, 15, 0x110}, {640, 480, 16, 0xFFFF},
        {640, 480, 264, 0x101},   // the low 8 bits of 264 are 8
        {800, 600, 8, 0x103},  {800, 601, 8, 0xFFFF}, {1024, 768, 8, 0xFFFF},
    };
    for (const lookup& l : lookups)
        EXPECT_EQ(vbe_find_mode(l.width, l.height, l.bpp), l.mode) << l.width << "x" << l.height << "x" << l.bpp;
    vid_info.mode_count = 0;
    EXPECT_EQ(vbe_find_mode(800, 600, 8), 0xFFFF);
    // A null table with a count of 5 is the state left by a failed table allocation, and the
    // lookup has to answer 0xFFFF without touching it.
    vid_info.modes = nullptr;
    vid_info.mode_count = 5;
    EXPECT_EQ(vbe_find_mode(800, 600, 8), 0xFFFF);
    vid_info.modes = saved;
    vid_info.mode_count = saved_count;
}

}  // namespace
