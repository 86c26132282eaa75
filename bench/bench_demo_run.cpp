// bench_demo_run.cpp -- the whole demo, start-up to shutdown, in virtual time on whichever back-end is linked:
// the memory back-end (which hashes every present) or the null back-end (the demo's drawing alone).
#include <benchmark/benchmark.h>

#include "demo.h"
#include "vid.h"

namespace {

void BM_WholeDemo(benchmark::State& state)
{
    for (auto _ : state) {
        demo_scenes();   // its start-up resets the scene state
        vid_shutdown();   // the closing message is left out
    }
}
BENCHMARK(BM_WholeDemo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
