// video_sdl.cpp -- the demo in tribute-sdl's form on the recording back-end, streamed present by present.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "demo.h"
#include "recording.h"
#include "video_sources.h"

namespace {

struct scene_entry {
    const char* name;
    void (*run)();
};

// The order demo_main runs them in; the end is left out (it only shuts down and prints).
const scene_entry scenes[] = {
    {"start-up", demo_start_up}, {"title cards", demo_title_cards}, {"flight", demo_flight},
    {"approach", demo_approach}, {"flash and wipes", demo_flash},   {"credits", demo_credits},
    {"scroller", demo_scroller}, {"picture", demo_picture},
};

// Every write made since the last call, in order.
void tell_colours(const video_sink& sink, std::size_t& told)
{
    for (; told < rec.palette_writes.size(); ++told) {
        const rec_palette_write& w = rec.palette_writes[told];
        if (sink.colour)
            sink.colour(w.ticks, w.index, {w.r, w.g, w.b});
    }
}

std::int64_t run(const video_sink& sink, std::vector<video_scene_start>* starts)
{
    rec_reset();
    rec.hash_frames = false;
    std::size_t told = 0;
    if (sink.frame)
        rec.on_present = [&sink, &told](const rec_present& p, const std::uint8_t* frame) {
            tell_colours(sink, told);
            sink.frame(p.ticks, frame, vid_settings.width);
        };
    for (const scene_entry& s : scenes) {
        if (starts)
            starts->push_back({s.name, rec.timeline.now});
        if (sink.scene)
            sink.scene(s.name);
        s.run();
    }
    tell_colours(sink, told);
    const std::int64_t length = rec.timeline.now;
    rec_reset();
    return length;
}

bool read_all(int fd, void* data, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

}  // namespace

video_plan video_sdl_plan()
{
    // The scenes keep state from one run to the next, so the plan is made in a child process and the
    // run that counts still starts from the state the program was loaded with.
    video_plan plan;
    int fds[2];
    if (::pipe(fds) != 0)
        return plan;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<video_scene_start> starts;
        const std::int64_t length = run(video_sink{}, &starts);
        std::vector<std::int64_t> out{length};
        for (const video_scene_start& s : starts)
            out.push_back(s.ticks);
        const bool ok = ::write(fds[1], out.data(), out.size() * sizeof out[0]) == ssize_t(out.size() * sizeof out[0]);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    std::vector<std::int64_t> in(1 + sizeof scenes / sizeof scenes[0]);
    const bool ok = pid > 0 && read_all(fds[0], in.data(), in.size() * sizeof in[0]);
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    if (!ok)
        return plan;
    plan.length = in[0];
    for (std::size_t i = 0; i + 1 < in.size(); ++i)
        plan.scenes.push_back({scenes[i].name, in[i + 1]});
    return plan;
}

std::int64_t video_sdl_run(const video_sink& sink) { return run(sink, nullptr); }
