// timeline_reference.cpp -- tribute-sdl's demo on the recording back-end: every scene's span and every
// present's time on the reference timeline, in ticks, for bench/timeline.sh to measure a real run against.
#include <cstdio>
#include <string>

#include "demo.h"
#include "recording.h"

int main()
{
    rec_reset();
    // Lines: "scene NAME START END FIRST-PRESENT PRESENTS" for the scenes between the start-up and the
    // end (names with dashes for blanks), then "present TICKS" for each present in order.
    demo_scene_list[0].run();
    for (std::size_t k = 1; k + 1 < demo_scene_count; ++k) {
        const demo_scene& s = demo_scene_list[k];
        const std::int64_t start = rec.timeline.now;
        const std::size_t first = rec.presents.size();
        s.run();
        std::string name = s.name;
        for (char& c : name)
            if (c == ' ')
                c = '-';
        std::printf("scene %s %lld %lld %zu %zu\n", name.c_str(), (long long)start, (long long)rec.timeline.now, first,
                    rec.presents.size() - first);
    }
    for (const rec_present& p : rec.presents)
        std::printf("present %lld\n", (long long)p.ticks);
    std::printf("ticks_per_second %lld\n", (long long)vid_ticks_per_second);
    return 0;
}
