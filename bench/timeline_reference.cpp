// timeline_reference.cpp -- tribute-sdl's demo on the recording back-end: every scene's span and every
// present's time on the reference timeline, in ticks, for bench/timeline.sh to measure a real run against.
#include <cstdio>

#include "demo.h"
#include "recording.h"

namespace {

struct scene {
    const char* name;
    void (*run)();
};

const scene scenes[] = {
    {"title-cards", demo_title_cards}, {"flight", demo_flight},     {"approach", demo_approach},
    {"flash-wipes", demo_flash},       {"credits", demo_credits},   {"scroller", demo_scroller},
    {"picture", demo_picture},
};

}  // namespace

int main()
{
    rec_reset();
    demo_start_up();
    // Lines: "scene NAME START END FIRST-PRESENT PRESENTS", then "present TICKS" for each present in order.
    std::FILE* out = stdout;
    for (const scene& s : scenes) {
        const std::int64_t start = rec.timeline.now;
        const std::size_t first = rec.presents.size();
        s.run();
        std::fprintf(out, "scene %s %lld %lld %zu %zu\n", s.name, (long long)start, (long long)rec.timeline.now, first,
                     rec.presents.size() - first);
    }
    for (const rec_present& p : rec.presents)
        std::fprintf(out, "present %lld\n", (long long)p.ticks);
    std::fprintf(out, "ticks_per_second %lld\n", (long long)vid_ticks_per_second);
    return 0;
}
