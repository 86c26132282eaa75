// runtime_test.cpp -- the DOS build's run-time library in the native build: heap, formatting, strtod,
// strings, rand, text files, 64-bit division and descriptor slots.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_descriptor.h"
#include "rt_divide.h"
#include "rt_file.h"
#include "rt_format.h"
#include "rt_heap.h"
#include "rt_random.h"
#include "rt_strtod.h"
#include "rt_string.h"

namespace {

// ---- heap

struct Heap : ::testing::Test {
    alignas(16) std::uint8_t memory[4096];
    rt_heap heap;
    // Starting 3 bytes into a 16-aligned array hands the heap a misaligned range of 4093 bytes, so
    // aligned blocks can only come from its own rounding.
    void SetUp() override { rt_heap_init(heap, memory + 3, sizeof memory - 3); }
};

TEST_F(Heap, BlocksAreAlignedAndDoNotOverlap)
{
    std::vector<std::uint8_t*> blocks;
    for (std::size_t size : {1u, 7u, 16u, 17u, 100u, 0u}) {
        auto* p = static_cast<std::uint8_t*>(rt_heap_alloc(heap, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % rt_heap_alignment, 0u);
        EXPECT_GE(p, memory);
        EXPECT_LE(p + size, memory + sizeof memory);
        // Each block is filled with its own number, 1 for the first, so a block overwritten by a
        // later one shows up in the check below.
        std::memset(p, int(blocks.size() + 1), size);
        blocks.push_back(p);
    }
    // Must repeat the sizes allocated above in the same order, since blocks are matched to them by
    // position.
    const std::size_t sizes[] = {1, 7, 16, 17, 100, 0};
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < sizes[i]; ++k)
            EXPECT_EQ(blocks[i][k], i + 1);
}

TEST_F(Heap, RefusesWhatDoesNotFitAndSizesThatWrap)
{
    EXPECT_EQ(rt_heap_alloc(heap, sizeof memory), nullptr);
    EXPECT_EQ(rt_heap_alloc(heap, SIZE_MAX), nullptr);
    // Rounding up or adding a header to a size this close to SIZE_MAX would wrap to a small number
    // and seem to fit.
    EXPECT_EQ(rt_heap_alloc(heap, SIZE_MAX - 8), nullptr);
    EXPECT_NE(rt_heap_alloc(heap, 2048), nullptr);
    // Two blocks of 2048 need 4096 bytes, more than the 4093 there are, whatever the bookkeeping
    // costs.
    EXPECT_EQ(rt_heap_alloc(heap, 2048), nullptr);
}

TEST_F(Heap, FreedNeighboursMergeWhateverTheOrder)
{
    // The largest block the empty heap gives.
    std::size_t largest = 0;
    // Walks down in steps of the alignment; 4096 is a multiple of 16, so the unsigned counter ends
    // exactly at 0. The block found is freed again, leaving the heap empty for the orders below.
    for (std::size_t s = sizeof memory; s > 0; s -= 16) {
        void* p = rt_heap_alloc(heap, s);
        if (p != nullptr) {
            largest = s;
            rt_heap_free(heap, p);
            break;
        }
    }
    ASSERT_GT(largest, 3000u);
    // The middle block is freed first, second or last, so merging is needed with the block before,
    // the block after and both at once.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        void* p[3];
        for (auto& b : p)
            ASSERT_NE(b = rt_heap_alloc(heap, 1000), nullptr);
        for (int i : order)
            rt_heap_free(heap, p[i]);
        // Succeeds only if the three freed blocks and the tail behind them are one piece again;
        // one left unmerged would make this size too large.
        void* whole = rt_heap_alloc(heap, largest);
        EXPECT_NE(whole, nullptr);
        rt_heap_free(heap, whole);
    }
    // Freeing null must change nothing, which the full-size allocation after it confirms.
    rt_heap_free(heap, nullptr);
    EXPECT_NE(rt_heap_alloc(heap, largest), nullptr);
}

TEST(HeapInit, RangeTooSmallForOneBlockServesNothing)
{
    alignas(16) std::uint8_t tiny[40];
    rt_heap heap;
    // The first 16-aligned address in this range is tiny + 16, which leaves 5 bytes before its end
    // at tiny + 21.
    rt_heap_init(heap, tiny + 1, 20);
    EXPECT_EQ(rt_heap_alloc(heap, 1), nullptr);
    rt_heap_init(heap, tiny, 0);
    // With no block at all even a request for 0 bytes gives null, unlike on a working heap, where
    // it gives a block.
    EXPECT_EQ(rt_heap_alloc(heap, 0), nullptr);
}

// ---- formatting: every case against the build machine's C library

std::string ours(const char* format, ...)
{
    char buffer[256];
    std::va_list args;
    va_start(args, format);
    rt_vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

template <typename... A>
void expect_same(const char* format, A... args)
{
    char expected[256];
    std::snprintf(expected, sizeof expected, format, args...);
    EXPECT_EQ(ours(format, args...), expected) << "format " << format;
}

TEST(Format, MatchesTheCLibrary)
{
    expect_same("error=%d cannot set mode\n", 3);
    expect_same("%s|%5s|%-5s|%.2s|%c|%%", "abc", "ab", "ab", "abc", 'x');
    expect_same("%d %i %d %d", 0, -1, INT32_MAX, INT32_MIN);
    // Among these, %05d of -42 puts the sign before the zeros, %.0d of 0 prints nothing, and %5.3d
    // of -7 gives two-digit zero padding inside a space-padded field.
    expect_same("%5d|%-5d|%05d|%+d|% d|%.3d|%.0d|%5.3d", 42, 42, -42, 42, 42, 7, 0, -7);
    expect_same("%u %x %X %o %#x %#X %#o %#o", 4294967295u, 0xBEEFu, 0xBEEFu, 8u, 255u, 255u, 8u, 0u);
    // The arguments are wider than the conversions, so they must be cut down: 300 prints as 44 in
    // 8 bits and 70000 as 4464 in 16.
    expect_same("%hhd %hd %hu %hhu", 300, 70000, 70000, 300);
    expect_same("%ld %lu %lld %llu %llx", -5L, 5UL, INT64_MIN, UINT64_MAX, 0x123456789ABCDEFULL);
    expect_same("%zu %zd", std::size_t(12345), std::ptrdiff_t(-3));
    // A negative width taken from an argument means left alignment, so the last field is "a"
    // followed by three spaces.
    expect_same("%*d|%-*d|%.*s|%*s", 4, 1, 4, 1, 2, "abc", -4, "a");
    expect_same("%p", reinterpret_cast<void*>(0x1234));
    expect_same("Simple DirectMedia Layer %u.%u.%u", 1u, 2u, 8u);
}

int bounded(char* buffer, std::size_t size, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = rt_vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

TEST(Format, BoundedBufferKeepsTheTerminatorAndCountsEverything)
{
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // The return value is the full length, 6, though only three characters and the terminator fit
    // in the 4 bytes; buffer[4] proves nothing was written past them.
    EXPECT_EQ(bounded(buffer, 4, "%s", static_cast<const char*>(nullptr)), 6);  // "(null)"
    EXPECT_STREQ(buffer, "(nu");
    EXPECT_EQ(buffer[4], 'z');
    std::memset(buffer, 'z', sizeof buffer);
    // With size 0 not even the terminator may be written, yet the length is still counted.
    EXPECT_EQ(bounded(buffer, 0, "hello"), 5);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(bounded(buffer, 1, "hello"), 5);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(bounded(buffer, 6, "hello"), 5);
    EXPECT_STREQ(buffer, "hello");
    // An unknown conversion and a lone % at the end are copied as they stand.
    EXPECT_EQ(bounded(buffer, 8, "%q%"), 3);
    EXPECT_STREQ(buffer, "%q%");
}

std::string sink;

void to_sink(rt_output& o)
{
    sink.append(o.buffer, o.used);
    // Resetting the count is what makes room again; the formatter goes on filling the same buffer
    // after the call.
    o.used = 0;
}

std::size_t flushed(rt_output& out, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::size_t n = rt_vformat(out, format, args);
    va_end(args);
    return n;
}

TEST(Format, FlushedOutputPassesEveryCharacterInOrder)
{
    sink.clear();
    char small[3];
    // Three bytes of buffer for 16 characters force several flushes, in the middle of both the
    // literal text and the string argument.
    rt_output out{small, sizeof small, 0, 0, to_sink};
    const std::size_t n = flushed(out, "0123456789%s", "abcdef");
    // Characters still in the buffer when formatting ends are passed on only by this last call.
    to_sink(out);
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(sink, "0123456789abcdef");
}

// ---- strtod, which the settings reader's %lf conversion relies on

TEST(Strtod, MatchesTheCLibrary)
{
    for (const char* text : {"36.0", "  -25.175x", "+-5", "1e", "1e+", ".", ".5e1", "0x", "0x1p4", "0X.8P1", "0x1.8",
                             "0x10p-2", "inf", "-Infinity", "infinit", "nan", "NaN(12ab)", "nan(", "1e400", "1e-400",
                             "1e-310", "12abc", "", "x", "25.175", "40", "108.00", "0.1", "1e3", "-2.5E-2", "65.000001",
                             ".5", "7.", "123456789012345678901234", "0.000000000000000000000000012", "e5", "-"}) {
        char* expected_end;
        char* end;
        const double expected = std::strtod(text, &expected_end);
        const double got = static_cast<double>(rt_strtold(text, &end));
        // The end pointer matters as much as the value: "1e+" must stop after the 1, "infinit"
        // after "inf", and "+-5" at its very start.
        EXPECT_EQ(end - text, expected_end - text) << text;
        // Only a NaN differs from itself, and an equality check could never pass for one.
        if (expected != expected)
            EXPECT_NE(got, got) << text;
        else
            EXPECT_EQ(got, expected) << text;
    }
}

// ---- strings

TEST(Strings, MoveCompareCopy)
{
    char s[] = "abcdefgh";
    // The destination overlaps the source from above, so copying must run from the end; a forward
    // copy would give "abababah".
    rt_memmove(s + 2, s, 5);
    EXPECT_STREQ(s, "ababcdeh");
    rt_memmove(s, s + 3, 5);
    EXPECT_STREQ(s, "bcdeh" "deh");
    // Bytes compare as unsigned: as signed char, 0xff would be -1 and sort below 1.
    EXPECT_LT(rt_memcmp("\x01", "\xff", 1), 0);
    EXPECT_EQ(rt_memcmp("abc", "abd", 2), 0);
    const char bytes[] = {'a', '\0', '\xff', 'b'};
    EXPECT_EQ(rt_memchr(bytes, 0xFF, 4), bytes + 2);
    EXPECT_EQ(rt_memchr(bytes, 0, 4), bytes + 1);
    EXPECT_EQ(rt_memchr(bytes, 'b', 3), nullptr);
    EXPECT_LT(rt_strcmp("abc", "abd"), 0);
    EXPECT_GT(rt_strcmp("ab\xe9", "abc"), 0);
    EXPECT_EQ(rt_strcmp("", ""), 0);
    EXPECT_LT(rt_strcmp("ab", "abc"), 0);
    EXPECT_EQ(rt_strncmp("VESA", "VESB", 3), 0);
    EXPECT_EQ(rt_strlen(""), 0u);
    const char* text = "N/A";
    EXPECT_EQ(rt_strchr(text, '/'), text + 1);
    EXPECT_EQ(rt_strchr(text, '\0'), text + 3);
    EXPECT_EQ(rt_strchr(text, 'x'), nullptr);
    char padded[6];
    std::memset(padded, 'z', sizeof padded);
    rt_strncpy(padded, "ab", 5);
    // The copy is padded with zeros up to the count of 5, and the sixth byte stays untouched.
    EXPECT_EQ(std::memcmp(padded, "ab\0\0\0z", 6), 0);
    char copy[4];
    EXPECT_STREQ(rt_strcpy(copy, "N/A"), "N/A");
}

// ---- rand

TEST(Random, ThirtyOneBitsRepeatablePerSeed)
{
    // The first generator is left unseeded on purpose: it must give the same sequence as seed 1.
    rt_random fresh, one, other;
    rt_srand(one, 1);
    rt_srand(other, 12345);
    bool high = false, differs = false;
    for (int i = 0; i < 1000; ++i) {
        const int a = rt_rand(fresh);
        EXPECT_GE(a, 0);
        EXPECT_LE(a, rt_rand_max);
        EXPECT_EQ(rt_rand(one), a);
        // Seeing bit 30 set shows that the numbers use the whole 31-bit range and not just its
        // lower half.
        high = high || a >= 1 << 30;
        differs = differs || rt_rand(other) != a;
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(differs);
}

// ---- text files over a scripted handle

std::string script;
std::size_t script_chunk = 1;
bool script_fails;

}  // namespace

// Sits outside the unnamed namespace because the file code links to it by name. It serves the
// script in pieces of at most script_chunk bytes and, once the script is used up, returns 0 for
// end of file.
long rt_read_handle(int, void* buffer, std::size_t size)
{
    static std::size_t position;
    if (script_fails)
        return -1;
    if (script.empty())
        position = 0;
    std::size_t n = std::min({size, script_chunk, script.size() - position});
    std::memcpy(buffer, script.data() + position, n);
    position += n;
    // Clearing the script at its last byte makes the next read report the end and lets the next
    // script start from position 0.
    if (position == script.size()) {
        script.clear();
        position = 0;
    }
    return long(n);
}

namespace {

std::vector<std::string> lines(const std::string& text, std::size_t chunk, int size = 255)
{
    script = text;
    script_chunk = chunk;
    script_fails = false;
    // The same object serves every call, so rt_file_start has to clear whatever the previous text
    // left in it.
    static rt_file f;
    rt_file_start(f, 5);
    std::vector<std::string> out;
    char buffer[300];
    while (rt_fgets(buffer, size, f) != nullptr)
        out.push_back(buffer);
    return out;
}

TEST(TextFile, CarriageReturnsBeforeLineFeedsGoWhereverTheReadsSplit)
{
    // A chunk of 1 always puts the carriage return and its line feed in separate reads; 512
    // delivers the whole text in one.
    for (std::size_t chunk : {1u, 2u, 3u, 512u}) {
        const auto got = lines("[800 600]\r\n\r\nbpp = 8\rx\n36.0", chunk);
        ASSERT_EQ(got.size(), 4u) << chunk;
        EXPECT_EQ(got[0], "[800 600]\n");
        EXPECT_EQ(got[1], "\n");
        EXPECT_EQ(got[2], "bpp = 8\rx\n");
        EXPECT_EQ(got[3], "36.0");
    }
    EXPECT_EQ(lines("ends with CR\r", 1), std::vector<std::string>{"ends with CR\r"});
}

TEST(TextFile, LongLinesComeInPiecesOfTheBuffer)
{
    const std::string remark = ";" + std::string(299, 'r') + "\n";
    const auto got = lines(remark, 512);
    ASSERT_EQ(got.size(), 2u);
    // The remark is 301 characters with its line feed: 254 fit beside the terminator in a size of
    // 255, and 47 remain.
    EXPECT_EQ(got[0].size(), 254u);
    EXPECT_EQ(got[1].size(), 47u);
}

TEST(TextFile, UngetcGivesOneCharacterBack)
{
    script = "ab";
    script_chunk = 512;
    script_fails = false;
    rt_file f;
    rt_file_start(f, 5);
    EXPECT_EQ(rt_getc(f), 'a');
    EXPECT_EQ(rt_ungetc('z', f), 'z');
    // There is room for one returned character only, so a second is refused until the first has
    // been read.
    EXPECT_EQ(rt_ungetc('y', f), -1);
    EXPECT_EQ(rt_getc(f), 'z');
    EXPECT_EQ(rt_getc(f), 'b');
    EXPECT_EQ(rt_getc(f), -1);
    EXPECT_EQ(rt_ungetc(-1, f), -1);
    // A character can be given back even after the end was reported; it is read once and then the
    // end comes again.
    EXPECT_EQ(rt_ungetc('\n', f), '\n');
    EXPECT_EQ(rt_getc(f), '\n');
    EXPECT_EQ(rt_getc(f), -1);
}

TEST(TextFile, ReadErrorEndsTheFile)
{
    script_fails = true;
    rt_file f;
    rt_file_start(f, 5);
    char buffer[16];
    EXPECT_EQ(rt_fgets(buffer, sizeof buffer, f), nullptr);
    // The flag tells a failed read from a plain end of file, as rt_fgets returns null for both.
    EXPECT_TRUE(f.failed);
    script_fails = false;
}

// ---- 64-bit division

TEST(Divide, AgreesWithTheProcessor)
{
    const std::uint64_t values[] = {0, 1, 2, 3, 10, 0xFFFFFFFF, 0x100000000, 0x123456789ABCDEF0,
                                    0x8000000000000000, UINT64_MAX, 480000, 65536};
    for (std::uint64_t n : values)
        for (std::uint64_t d : values) {
            if (d == 0)
                continue;
            std::uint64_t r;
            EXPECT_EQ(rt_udivmod64(n, d, r), n / d) << n << " / " << d;
            EXPECT_EQ(r, n % d);
            // The same bit patterns read as signed bring in negative operands: UINT64_MAX becomes
            // -1 and 0x8000000000000000 becomes INT64_MIN.
            const auto sn = std::int64_t(n), sd = std::int64_t(d);
            // This quotient, 2 to the power 63, does not fit in 64 signed bits, so the processor
            // has no answer to compare with.
            if (sd == -1 && sn == INT64_MIN)
                continue;
            std::int64_t sr;
            EXPECT_EQ(rt_divmod64(sn, sd, sr), sn / sd) << sn << " / " << sd;
            EXPECT_EQ(sr, sn % sd);
            if (sn == INT64_MIN)
                continue;
            // Negated dividends check truncation towards zero and a remainder with the dividend's
            // sign: -10 / 3 is -3, remainder -1.
            EXPECT_EQ(rt_divmod64(-sn, sd, sr), (-sn) / sd);
            EXPECT_EQ(sr, (-sn) % sd);
        }
}

// ---- descriptor slots

struct Descriptors : ::testing::Test {
    std::uint8_t entries[3 * 8] = {};
    // Three slots of 8 bytes starting at selector 0x28 give the selectors 0x28, 0x30 and 0x38.
    dos_descriptor_table table{entries, 0x28, 3};
};

TEST_F(Descriptors, AllocatedSlotsTakeBaseAndLimitUntilFreed)
{
    std::uint16_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(dos_table_alloc(table, a), 0);
    ASSERT_EQ(dos_table_alloc(table, b), 0);
    ASSERT_EQ(dos_table_alloc(table, c), 0);
    EXPECT_EQ(a, 0x28);
    EXPECT_EQ(b, 0x30);
    EXPECT_EQ(c, 0x38);
    EXPECT_NE(dos_table_alloc(table, d), 0);
    EXPECT_EQ(entries[5], 0x92);
    EXPECT_EQ(dos_descriptor_limit(entries), 0u);

    EXPECT_EQ(dos_table_set_base(table, b, 0xC0000000), 0);
    EXPECT_EQ(dos_table_set_limit(table, b, 479999), 0);
    EXPECT_EQ(dos_descriptor_base(entries + 8), 0xC0000000u);
    EXPECT_EQ(dos_descriptor_limit(entries + 8), 479999u);
    // Above 0xFFFFF the 20-bit limit field counts 4096-byte pages: 0x17F is stored, which stands
    // for 0x17F * 4096 + 4095 = 0x17FFFF. Bit 7 of byte 6 marks this.
    EXPECT_EQ(dos_table_set_limit(table, b, 0x17FFFF), 0);
    EXPECT_EQ(dos_descriptor_limit(entries + 8), 0x17FFFFu);
    EXPECT_EQ(entries[8 + 6] & 0x80, 0x80);
    // In pages only limits ending in 0xFFF can be expressed, so 0x180000 is refused and the old
    // limit stays.
    EXPECT_NE(dos_table_set_limit(table, b, 0x180000), 0);
    EXPECT_EQ(dos_descriptor_limit(entries + 8), 0x17FFFFu);

    EXPECT_EQ(dos_table_free(table, b), 0);
    EXPECT_NE(dos_table_free(table, b), 0);
    EXPECT_NE(dos_table_set_base(table, b, 0), 0);
    // The other two slots are still taken, so the freed one has to come back.
    EXPECT_EQ(dos_table_alloc(table, d), 0);
    EXPECT_EQ(d, b);
}

TEST_F(Descriptors, SelectorsOutsideTheSlotsAreRefused)
{
    std::uint16_t a;
    ASSERT_EQ(dos_table_alloc(table, a), 0);
    // 0x40 is the first selector past the slots, and 0x2C is the first slot's with bit 2 set,
    // which on x86 selects the local table.
    for (std::uint16_t bad : {0x00, 0x08, 0x20, 0x40, 0x2C, 0xFFF8})
        EXPECT_NE(dos_table_set_base(table, bad, 0), 0) << bad;
    // The low two bits of a selector are the requested privilege level, so 0x2B still names slot
    // 0x28.
    EXPECT_EQ(dos_table_set_base(table, std::uint16_t(a | 3), 0x1000), 0);
}

}  // namespace
