// bench_demo.cpp -- one typical frame of each scene beside a memset of the bytes it writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo.h"
#include "gfx.h"
#include "memory_backend.h"

namespace {

// A display on the memory back-end and the flight's set-up.
void bring_up()
{
    mem_reset();
    gfx_init();
    std::srand(1);
    scene_reset();
    flight_set_up();
}

// Bytes of a rectangle clipped to the logical screen.
std::int64_t clipped_area(int x, int y, int w, int h)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, gfx_logical_width), y1 = std::min(y + h, gfx_logical_height);
    return x1 > x0 && y1 > y0 ? std::int64_t(x1 - x0) * (y1 - y0) : 0;
}

std::int64_t ridge_bytes(const ridge_segment* r, int count)
{
    std::int64_t n = 0;
    for (int i = 0; i <= count; ++i)
        n += std::int64_t(r[i].width) * r[i].height;
    return n;
}

std::int64_t star_bytes()
{
    std::int64_t n = 0;
    for (const star& s : scene.stars) {
        const int side = s.speed / 4 + 3;
        if (s.x / 8 <= gfx_logical_width - side)
            n += side * side;
    }
    return n;
}

// Bytes a whole-background frame writes: the clear, the stars and both ridges.
std::int64_t background_bytes()
{
    return std::int64_t(vid_settings.frame_size) + star_bytes() + ridge_bytes(scene.far_ridge, far_ridge_count) +
           ridge_bytes(scene.near_ridge, near_ridge_count);
}

std::int64_t flash_bytes(int f)
{
    const int x = scene.large_figure.x, y = scene.large_figure.y, t = f - 40;
    std::int64_t n = clipped_area(x - f * f / 6, y - f / 4, f * f / 3, f / 2) +
                     clipped_area(x - f * f / 10, y - f / 2, f * f / 5, f);
    if (f > 40)
        n += clipped_area(x - t * t / 6, y - t * t / 30, t * t / 3, t * t / 15) +
             clipped_area(x - t * t / 10, y - t * t / 20, t * t / 5, t * t / 10);
    return n;
}

// The escorts of frame 200 (size 45: bars 45 x 2, centre 22 x 22, red 15 x 15) and the large figure's four pixels.
std::int64_t approach_bytes() { return background_bytes() + 4 + 3 * (45 * 2 + 2 * 45 + 22 * 22 + 15 * 15); }

// The clear, both bands and at most 31 glyphs of 8 x 16.
std::int64_t scroller_bytes() { return std::int64_t(vid_settings.frame_size) + 2 * 22 * 481 + 31 * 8 * 16; }

void report(benchmark::State& state, std::int64_t bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["bytes"] = double(bytes);
}

void BM_FlightFrame(benchmark::State& state)
{
    bring_up();
    for (auto _ : state) {
        flight_frame_draw();
        benchmark::ClobberMemory();
    }
    report(state, background_bytes());
}
BENCHMARK(BM_FlightFrame);

void BM_ApproachFrameWholeRedraw(benchmark::State& state)
{
    bring_up();
    // Frame 200: the large figure at its smallest, the escorts closing in, the whole background redrawn.
    scene.large_figure = {412, 344, 8};
    scene.escorts[0] = {285, 244, 45};
    scene.escorts[1] = {386, 224, 45};
    scene.escorts[2] = {486, 204, 45};
    scene.highest_ridge = 220;
    const figure keep[3] = {scene.escorts[0], scene.escorts[1], scene.escorts[2]};
    for (auto _ : state) {
        approach_frame_draw(200);
        std::copy(keep, keep + 3, scene.escorts);   // the frame moves them
        benchmark::ClobberMemory();
    }
    report(state, approach_bytes());
}
BENCHMARK(BM_ApproachFrameWholeRedraw);

void BM_FlashLateFrame(benchmark::State& state)
{
    bring_up();
    scene.large_figure = {412, 344, 8};
    for (auto _ : state) {
        flash_frame_draw(127);
        benchmark::ClobberMemory();
    }
    report(state, flash_bytes(127));
}
BENCHMARK(BM_FlashLateFrame);

void BM_ScrollerFrame(benchmark::State& state)
{
    bring_up();
    // Offset 2000: a full line of 31 cells, part way through a cell.
    const std::int32_t offset = 2000, within = offset % 22;
    for (auto _ : state) {
        gfx_clear(0, 0);
        sine_scroller_frame(greetings_text, std::uint16_t(offset / 22), 6, offset + within,
                            std::uint16_t(22 - within), 229, gfx_logical_width, 0);
        gfx_fill_rect_raw(0, 0, 22, 481, 0, 0);
        gfx_fill_rect_raw(682, 0, 22, 481, 0, 0);
        benchmark::ClobberMemory();
    }
    report(state, scroller_bytes());
}
BENCHMARK(BM_ScrollerFrame);

void BM_RevealBlock(benchmark::State& state)
{
    bring_up();
    int block = 0;
    for (auto _ : state) {
        picture_block_draw(picture, block % 12, block / 12 % 10, 64, 0);
        ++block;
        benchmark::ClobberMemory();
    }
    report(state, 48 * 48);
}
BENCHMARK(BM_RevealBlock);

// The baseline the frames are held against: one memset of as many bytes as the frame writes.
void memset_of_bytes(benchmark::State& state, std::int64_t bytes)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
    std::uint8_t c = 0;
    for (auto _ : state) {
        std::memset(buffer.data(), ++c, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, bytes);
}

// One present of the memory back-end, which hashes the whole frame: what the whole run spends outside drawing.
void BM_RecorderPresent(benchmark::State& state)
{
    bring_up();
    for (auto _ : state) {
        vid_flip(1);
        mem.presents.clear();
        mem.events.clear();
    }
    report(state, vid_settings.frame_size);
}
BENCHMARK(BM_RecorderPresent);

}  // namespace

int main(int argc, char** argv)
{
    // The baselines need the frames' byte counts, which depend on the random set-up.
    bring_up();
    scene.large_figure = {412, 344, 8};
    const std::pair<const char*, std::int64_t> baselines[] = {
        {"BM_MemsetOf/flight_bytes", background_bytes()}, {"BM_MemsetOf/approach_bytes", approach_bytes()},
        {"BM_MemsetOf/flash_bytes", flash_bytes(127)},     {"BM_MemsetOf/scroller_bytes", scroller_bytes()},
        {"BM_MemsetOf/block_bytes", 48 * 48},
    };
    for (const auto& [name, bytes] : baselines)
        benchmark::RegisterBenchmark(name, memset_of_bytes, bytes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
