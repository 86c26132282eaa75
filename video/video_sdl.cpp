// video_sdl.cpp -- the demo in tribute-sdl's form on the memory back-end, streamed present by present.
#include "demo.h"
#include "memory_backend.h"
#include "video_sources.h"

namespace {

// Every write made since the last call, in order.
void tell_colours(const video_sink& sink, std::size_t& told)
{
    for (; told < mem.palette_writes.size(); ++told) {
        const mem_palette_write& w = mem.palette_writes[told];
        if (sink.colour)
            sink.colour(w.ticks, w.index, {w.r, w.g, w.b});
    }
}

// Runs every scene but the end (which only shuts down and prints); the start-up resets the scene
// state, so that each run in the process is alike.
std::int64_t run(const video_sink& sink, std::vector<video_scene_start>* starts)
{
    mem_reset();
    mem.hash_frames = false;
    std::size_t told = 0;
    if (sink.frame)
        mem.on_present = [&sink, &told](const mem_present& p, const std::uint8_t* frame) {
            tell_colours(sink, told);
            sink.frame(p.ticks, frame, vid_settings.width);
        };
    for (std::size_t i = 0; i + 1 < demo_scene_count; ++i) {
        const demo_scene& s = demo_scene_list[i];
        if (starts)
            starts->push_back({s.name, mem.timeline.now});
        s.run();
    }
    tell_colours(sink, told);
    const std::int64_t length = mem.timeline.now;
    mem_reset();
    return length;
}

}  // namespace

video_plan video_sdl_plan()
{
    video_plan plan;
    plan.length = run(video_sink{}, &plan.scenes);
    return plan;
}

std::int64_t video_sdl_run(const video_sink& sink) { return run(sink, nullptr); }
