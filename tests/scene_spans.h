// scene_spans.h -- the demo's scenes played in order on the recording back-end, with each one's span on
// the reference timeline: the programs that print a timeline to measure a real run against read it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "demo.h"
#include "recording.h"

struct scene_span {
    std::string name;            // the scene's name with dashes for blanks, one word for line formats
    std::int64_t start, end;     // ticks after the mode set
    std::size_t first_present;   // the index of its first present in rec.presents
    std::size_t presents;
};

// Resets the recording and plays the start-up, then every scene up to the end (which prints, and is
// left out); returns the spans of those between, in order. rec holds the whole run afterwards.
inline std::vector<scene_span> play_scene_spans()
{
    std::vector<scene_span> spans;
    rec_reset();
    demo_scene_list[0].run();
    for (std::size_t k = 1; k + 1 < demo_scene_count; ++k) {
        scene_span s{demo_scene_list[k].name, rec.timeline.now, 0, rec.presents.size(), 0};
        for (char& c : s.name)
            if (c == ' ')
                c = '-';
        demo_scene_list[k].run();
        s.end = rec.timeline.now;
        s.presents = rec.presents.size() - s.first_present;
        spans.push_back(s);
    }
    return spans;
}
