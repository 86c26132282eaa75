// bench_vesa.cpp -- the VESA back-end's present on the simulated PC beside a plain memcpy of a frame:
// banked at 64 KB and 4 KB granularity, linear, with and without the retrace wait (virtual time).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx.h"
#include "pc.h"
#include "vbe.h"

namespace {

constexpr std::size_t frame_bytes = 800 * 600;

// Powers on a machine of the profile and sets 800 x 600 x 8 the way gfx_init asks for it.
bool bring_up(const char* profile, std::uint8_t use_lfb)
{
    std::string error;
    if (!pc_power_on_profile(profile, {}, error))
        return false;
    vid_settings = {};
    gfx_request_mode();
    vid_settings.use_lfb = use_lfb;
    if (vid_set_mode("") > 1)
        return false;
    std::memset(back_buffer, 7, vid_settings.frame_size);
    return true;
}

void BM_Memcpy480000(benchmark::State& state)
{
    std::vector<std::uint8_t> from(frame_bytes, 3), to(frame_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frame_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes));
}
BENCHMARK(BM_Memcpy480000);

// One present: state.range(0) is vid_flip's wait argument.
void present(benchmark::State& state, const char* profile, std::uint8_t use_lfb)
{
    if (!bring_up(profile, use_lfb)) {
        state.SkipWithError("the mode could not be set");
        return;
    }
    const int wait = int(state.range(0));
    for (auto _ : state) {
        back_buffer[0] = std::uint8_t(back_buffer[0] + 1);
        vid_flip(wait);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes));
    vid_shutdown();
    pc_power_off();
}

void BM_BankedPresent64K(benchmark::State& state) { present(state, "s3", 0); }
BENCHMARK(BM_BankedPresent64K)->Arg(0)->Arg(1);
void BM_BankedPresent4K(benchmark::State& state) { present(state, "gran4k", 0); }
BENCHMARK(BM_BankedPresent4K)->Arg(0);
void BM_LinearPresent(benchmark::State& state) { present(state, "s3", 1); }
BENCHMARK(BM_LinearPresent)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
