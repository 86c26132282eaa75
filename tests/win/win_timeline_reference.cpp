// win_timeline_reference.cpp -- tribute-sdl's scenes on the reference timeline for whole_run.sh: each
// scene of tests/reference_timeline.h (tribute-sdl's form) run on the memory back-end, as
// "scene NAME START END FIRST-PRESENT FIRST-PRESENT-TICKS", in ticks after the mode set, names with
// dashes for blanks, the start-up and the end left out; then the still moments as demo_frames --holds
// counts them (waits of a second or more after the first present) as "hold K TICKS MS PRESENT
// PRESENT-TICKS" with the last present before each; then "present TICKS" for every present, and
// "presents N" and "ticks_per_second N".
// Ends with status 1 when the memory back-end's scenes do not start and end where the table says.
#include <cstdio>

#include "reference_timeline.h"
#include "scene_spans.h"

int main()
{
    const std::vector<scene_span> spans = play_scene_spans();
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const scene_span& s = spans[k];
        const reference_scene& r = reference_scenes[k + 1];
        if (s.start != r.start[1] || s.end != reference_scenes[k + 2].start[1]) {
            std::fprintf(stderr, "%s runs from %lld to %lld on the memory back-end, from %lld to %lld in the table\n",
                         r.name, (long long)s.start, (long long)s.end, (long long)r.start[1],
                         (long long)reference_scenes[k + 2].start[1]);
            return 1;
        }
        if (s.presents != r.presents || s.presents == 0) {
            std::fprintf(stderr, "%s presents %zu times on the memory back-end, %zu in the table\n", r.name, s.presents,
                         r.presents);
            return 1;
        }
        std::printf("scene %s %lld %lld %zu %lld\n", s.name.c_str(), (long long)s.start, (long long)s.end,
                    s.first_present, (long long)mem.presents[s.first_present].ticks);
    }
    std::size_t presents = 0, waits = 0;
    int k = 0;
    for (const mem_kind kind : mem.events) {
        if (kind == mem_kind::present)
            ++presents;
        if (kind != mem_kind::wait)
            continue;
        const mem_wait& w = mem.waits[waits++];
        if (w.ms >= 1000 && presents > 0)
            std::printf("hold %d %lld %u %zu %lld\n", k++, (long long)w.ticks, unsigned(w.ms), presents - 1,
                        (long long)mem.presents[presents - 1].ticks);
    }
    for (const mem_present& p : mem.presents)
        std::printf("present %lld\n", (long long)p.ticks);
    std::printf("presents %zu\nticks_per_second %lld\n", mem.presents.size(), (long long)vid_ticks_per_second);
    return 0;
}
