// timeline_reference.cpp -- tribute-sdl's demo on the memory back-end: every scene's span, every
// present's time and the time of every palette call the paced back-end makes, on the reference
// timeline, in ticks, for bench/timeline.sh to measure a real run against.
#include <cstdio>

#include "scene_spans.h"

int main()
{
    // Lines: "scene NAME START END FIRST-PRESENT PRESENTS" for the scenes between the start-up and the
    // end, then "present TICKS" for each present in order, then the palette calls.
    for (const scene_span& s : play_scene_spans())
        std::printf("scene %s %lld %lld %zu %zu\n", s.name.c_str(), (long long)s.start, (long long)s.end,
                    s.first_present, s.presents);
    for (const mem_present& p : mem.presents)
        std::printf("present %lld\n", (long long)p.ticks);
    // The paced back-end hands the palette to SDL once at each present or wait that writes came
    // before: "colours AT UNTIL", at the present's retrace, or from the wait's start to its end.
    bool written = false;
    std::size_t p = 0, w = 0;
    for (mem_kind k : mem.events) {
        if (k == mem_kind::palette_write) {
            written = true;
            continue;
        }
        std::int64_t at = 0, until = 0;
        if (k == mem_kind::present) {
            at = until = mem.presents[p++].ticks;
        } else {
            at = mem.waits[w].ticks;
            until = at + std::int64_t(mem.waits[w++].ms) * vid_ticks_per_ms;
        }
        if (written)
            std::printf("colours %lld %lld\n", (long long)at, (long long)until);
        written = false;
    }
    std::printf("ticks_per_second %lld\n", (long long)vid_ticks_per_second);
    return 0;
}
