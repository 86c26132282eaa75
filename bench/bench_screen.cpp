// bench_screen.cpp -- the screen calls and one SDL present, beside plain memset and memcpy of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "gfx.h"
#include "sdl_backend.h"

namespace {

// Times the library's clear, fill, text and present next to raw memory work on 800 x 600 bytes.
// The benchmarks that use the screen call bring_up before their timed loop and share the one mode
// it sets, while the two memory baselines touch only their own vectors.
constexpr std::size_t frame_bytes = 800 * 600;

void bring_up()
{
    // The benchmark library may call a function several times while settling on an iteration
    // count; the flag keeps the set-up to once per process.
    static bool up = false;
    if (!up) {
        // Must come before gfx_init, since SDL reads the variable when its video starts. The final
        // 0 keeps a value already in the environment, so a run can pick another driver.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        gfx_init();
        up = true;
    }
}

void BM_Memset(benchmark::State& state)
{
    std::vector<std::uint8_t> frame(frame_bytes);
    std::uint8_t c = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++c, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes));
}
BENCHMARK(BM_Memset);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(frame_bytes, 3), to(frame_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frame_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes));
}
BENCHMARK(BM_Memcpy);

void BM_GfxClear(benchmark::State& state)
{
    bring_up();
    std::uint16_t c = 0;
    for (auto _ : state) {
        // The 0 leaves out the present, so the fill alone is timed.
        gfx_clear(++c, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes));
}
BENCHMARK(BM_GfxClear);

void BM_GfxFillRectFullScreen(benchmark::State& state)
{
    bring_up();
    std::uint16_t c = 0;
    for (auto _ : state) {
        gfx_fill_rect(0, 0, 800, 600, ++c, 0);   // clipped to the 704 x 481 logical screen
        benchmark::ClobberMemory();
    }
    // Counts the clipped area, 704 x 481 = 338624 bytes; frame_bytes would overstate the rate by
    // about 42 percent.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 704 * 481);
}
BENCHMARK(BM_GfxFillRectFullScreen);

void BM_GfxText32(benchmark::State& state)
{
    bring_up();
    for (auto _ : state) {
        gfx_text("The quick brown fox jumps over t", 10, 100, 8, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GfxText32);

void BM_SdlPresent(benchmark::State& state)
{
    bring_up();
    for (auto _ : state)
        vid_flip(1);
}
BENCHMARK(BM_SdlPresent);

// SDL's own flip of the same surface, with no library call around it.
void BM_SdlFlipAlone(benchmark::State& state)
{
    bring_up();
    for (auto _ : state)
        SDL_Flip(sdl_screen.surface);
}
BENCHMARK(BM_SdlFlipAlone);

}  // namespace

BENCHMARK_MAIN();
