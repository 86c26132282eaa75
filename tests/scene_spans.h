// scene_spans.h -- the demo's scenes played in order on the memory back-end, with each one's span on
// the reference timeline: the programs that print a timeline to measure a real run against read it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "demo.h"
#include "memory_backend.h"

struct scene_span {
    std::string name;            // the scene's name with dashes for blanks, one word for line formats
    std::int64_t start, end;     // ticks after the mode set
    std::size_t first_present;   // the index of its first present in mem.presents
    std::size_t presents;
};

// Resets the memory back-end and plays the start-up, then every scene up to the end (which prints, and is
// left out); returns the spans of those between, in order. mem holds the whole run afterwards.
inline std::vector<scene_span> play_scene_spans()
{
    std::vector<scene_span> spans;
    mem_reset();
    demo_scene_list[0].run();
    for (std::size_t k = 1; k + 1 < demo_scene_count; ++k) {
        scene_span s{demo_scene_list[k].name, mem.timeline.now, 0, mem.presents.size(), 0};
        for (char& c : s.name)
            if (c == ' ')
                c = '-';
        demo_scene_list[k].run();
        s.end = mem.timeline.now;
        s.presents = mem.presents.size() - s.first_present;
        spans.push_back(s);
    }
    return spans;
}
