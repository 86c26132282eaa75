// win_timeline_reference.cpp -- tribute-sdl's scenes on the reference timeline for whole_run.sh: each
// scene of tests/reference_timeline.h (tribute-sdl's form) run on the recording back-end, as
// "scene NAME START END FIRST-PRESENT FIRST-PRESENT-TICKS", in ticks after the mode set, names with
// dashes for blanks, the start-up and the end left out; then the still moments as demo_frames --holds
// counts them (waits of a second or more after the first present) as "hold K TICKS MS PRESENT
// PRESENT-TICKS" with the last present before each; then "present TICKS" for every present, and
// "presents N" and "ticks_per_second N".
// Ends with status 1 when the recording's scenes do not start where the table says.
#include <cstdio>
#include <string>

#include "recording.h"
#include "reference_timeline.h"

int main()
{
    constexpr std::size_t count = sizeof reference_scenes / sizeof reference_scenes[0];
    rec_reset();
    reference_scenes[0].run();
    for (std::size_t k = 1; k + 1 < count; ++k) {
        const reference_scene& s = reference_scenes[k];
        const std::size_t first = rec.presents.size();
        if (rec.timeline.now != s.start[1]) {
            std::fprintf(stderr, "%s starts at %lld on the recording, %lld in the table\n", s.name,
                         (long long)rec.timeline.now, (long long)s.start[1]);
            return 1;
        }
        s.run();
        if (rec.presents.size() - first != s.presents || first == rec.presents.size()) {
            std::fprintf(stderr, "%s presents %zu times on the recording, %zu in the table\n", s.name,
                         rec.presents.size() - first, s.presents);
            return 1;
        }
        std::string name = s.name;
        for (char& c : name)
            if (c == ' ')
                c = '-';
        std::printf("scene %s %lld %lld %zu %lld\n", name.c_str(), (long long)s.start[1],
                    (long long)reference_scenes[k + 1].start[1], first, (long long)rec.presents[first].ticks);
    }
    std::size_t presents = 0, waits = 0;
    int k = 0;
    for (const rec_kind kind : rec.events) {
        if (kind == rec_kind::present)
            ++presents;
        if (kind != rec_kind::wait)
            continue;
        const rec_wait& w = rec.waits[waits++];
        if (w.ms >= 1000 && presents > 0)
            std::printf("hold %d %lld %u %zu %lld\n", k++, (long long)w.ticks, unsigned(w.ms), presents - 1,
                        (long long)rec.presents[presents - 1].ticks);
    }
    for (const rec_present& p : rec.presents)
        std::printf("present %lld\n", (long long)p.ticks);
    std::printf("presents %zu\nticks_per_second %lld\n", rec.presents.size(), (long long)vid_ticks_per_second);
    return 0;
}
