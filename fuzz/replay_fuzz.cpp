// replay_fuzz.cpp -- libFuzzer target: any bytes as a recording through the reader, which must stop at the
// first damage with its place and never read, allocate or date anything beyond the format's limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc_replay.h"

namespace {

[[noreturn]] void finding(const std::string& what)
{
    std::fprintf(stderr, "replay_fuzz: %s\n", what.c_str());
    std::abort();
}

constexpr std::size_t small_frame = 1 << 16;

void check_picture(const pc_replay& p)
{
    const std::vector<std::uint8_t> rgb = pc_replay_rgb(p);
    if (p.mode.graphics ? rgb.size() != std::size_t(p.mode.width) * p.mode.height * 3 : !rgb.empty())
        finding("a picture that is not the mode's size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    pc_replay p;
    std::string error;
    if (!pc_replay_start(p, bytes, error)) {
        if (error.empty())
            finding("a refusal without a message");
        return 0;
    }
    std::uint64_t last_ns = 0;
    std::size_t at = p.at;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.at <= at || p.at > p.size)
            finding("the reader did not move on within the file");
        at = p.at;
        if (p.time_ns < last_ns || p.time_ns >= pc_recording_longest_ns)
            finding("a time went backwards or beyond the longest recording");
        last_ns = p.time_ns;
        if (p.frame.size() != std::size_t(p.mode.row_bytes) * p.mode.height || p.frame.size() > pc_recording_largest_frame)
            finding("a frame of " + std::to_string(p.frame.size()) + " bytes for its mode");
        if (p.mode.graphics && p.mode.row_bytes < std::uint32_t(p.mode.width) * pc_bytes_per_pixel(p.mode.bpp))
            finding("rows shorter than their pixels");
        // Only small pictures are drawn: a large one takes the same path, more slowly.
        if (p.kind == pc_record_scanout && p.frame.size() <= small_frame)
            check_picture(p);
    }
    if (r == -1 && error.rfind("at byte ", 0) != 0)
        finding("damage reported without its place: " + error);
    if (r == 0 && p.at != p.size)
        finding("an end before the end of the file");
    std::string again;
    if (r == -1 && (pc_replay_next(p, again) != -1 || again != error))
        finding("the reader went on after damage");
    return 0;
}
