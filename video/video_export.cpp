// video_export.cpp -- the export's steps: the encoding chosen, the run laid out, the window's frames taken
// at their instants as the source tells its presents, the parts planned and encoded, the summary.
#include "video_export.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool stopped(const video_export& x) { return x.stop != nullptr && *x.stop != 0; }

double processor_seconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string printed(const char* format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void fail_with(video_export& x, const std::string& why)
{
    x.failed = true;
    x.error = why;
}

// A part's process has sent its last frame: the rest of the run is of no use to it, so it finishes
// its file and ends here rather than running the demo to its end. It ends by _exit from inside a
// present (the present feeds the sink that calls this): the demo has no way out of its scenes but
// to play them all, and _exit runs no exit handler and no static destructor, which belong to the
// process that forked this one (whose standard streams it would flush a second time).
[[noreturn]] void end_part(video_export& x)
{
    std::string why;
    int status = 0;
    x.buffers = x.encoder.ring.size();
    if (!video_encoder_finish(x.encoder, why)) {
        std::snprintf(x.shared->error, sizeof x.shared->error, "%s", why.c_str());
        status = video_export_stop_status(x);
    }
    x.shared->ffmpeg_group = 0;
    x.shared->own_seconds = processor_seconds(RUSAGE_SELF);
    x.shared->buffers = int(x.buffers);
    x.shared->conversions = x.conversions;
    ::_exit(status);
}

// The next frame, the screen as it stands, to the GIF writer or converted into a buffer for the encoder
// (converted again only when the screen has changed, and always for the window's first frame).
bool send(video_export& x)
{
    if (x.to_gif) {
        x.failed = !video_gif_frame(x.gif, x.screen, x.error);
        return !x.failed;
    }
    if (x.screen.changed || x.encoder.ring.empty() || x.frames.done == x.first) {
        std::uint8_t* out = video_encoder_next_buffer(x.encoder, x.error);
        if (out == nullptr) {
            x.failed = true;
            return false;
        }
        if (x.held.size() < x.encoder.ring.size())
            x.held.resize(x.encoder.ring.size());
        video_screen_convert(x.screen, x.held[x.encoder.current], x.opt.scale, x.layout, out);
        ++x.conversions;
    }
    if (!video_encoder_write(x.encoder, x.error)) {
        x.failed = true;
        return false;
    }
    return true;
}

// Sends every frame whose instant lies before ticks, showing the screen as it stands; frames
// outside [first, last) are only counted.
void take_until(video_export& x, std::int64_t ticks)
{
    while (!x.failed && video_frames_due_before(x.frames, ticks)) {
        if (stopped(x))
            return fail_with(x, "interrupted");
        if (x.frames.done >= x.first && x.frames.done < x.last && !send(x))
            return;
        const std::int64_t at = video_frames_instant(x.frames);
        for (const video_scene_start& s : x.scenes)
            if (s.ticks <= at)
                x.scene = s.name;
        video_frames_step(x.frames);
        if (x.shared == nullptr) {
            video_progress_update(x.progress, x.frames.done, x.scene);
            continue;
        }
        // The part's frames sent so far, for the parent's progress: none while the run is still before them.
        x.shared->done = std::clamp<std::int64_t>(x.frames.done - x.first, 0, x.last - x.first);
        if (x.frames.done == x.last && x.part_done)
            x.part_done(x);
    }
}

video_sink sink_of(video_export& x)
{
    video_sink s;
    s.frame = [&x](std::int64_t ticks, const std::uint8_t* frame, std::size_t row_bytes) {
        take_until(x, ticks);
        // Before a part's first frame no buffer holds rows worth keeping: copied whole, uncompared.
        if (x.frames.done < x.first)
            video_screen_replace(x.screen, frame, row_bytes);
        else
            video_screen_frame(x.screen, frame, row_bytes);
    };
    s.colour = [&x](std::int64_t ticks, std::uint8_t index, const video_rgb& c) {
        take_until(x, ticks);
        video_screen_colour(x.screen, index, c);
    };
    return s;
}

int fail(video_export& x, const std::string& message, std::string& error)
{
    video_progress_clear(x.progress);
    video_encoder_abandon(x.encoder);
    video_gif_abandon(x.gif);
    // A part's process leaves the telling to the one that watches it.
    if (x.shared != nullptr) {
        x.shared->ffmpeg_group = 0;
        std::snprintf(x.shared->error, sizeof x.shared->error, "%s", message.c_str());
    }
    error = message;
    return video_export_stop_status(x);
}

// Starts the window's output: raw frames, the GIF writer or ffmpeg.
bool start_output(video_export& x, const std::string& path)
{
    const video_options& o = x.opt;
    const int w = x.width * o.scale, h = x.height * o.scale;
    if (o.raw)
        return video_encoder_start_raw(x.encoder, path, video_frame_bytes(x.layout, w, h), x.stop, x.error);
    if (x.to_gif)
        return video_gif_start(x.gif, path, x.width, x.height, o.scale, o.fps, x.error);
    return video_encoder_start(x.encoder, x.encoding, path, w, h, o.fps, x.stop, x.error);
}

// The file that tells the memory available, in /proc/meminfo's form: TRIBUTE_VIDEO_MEMINFO names another,
// so that a test can give the figure it needs.
const char* memory_figure()
{
    const char* named = std::getenv("TRIBUTE_VIDEO_MEMINFO");
    return named != nullptr && *named != '\0' ? named : "/proc/meminfo";
}

// The parts encoded at once, each by a process of its own forked from this one, and joined.
int encode_parts(video_export& x, std::string& error)
{
    // Each part's process encodes with the part encoding; the join writes the output's own.
    const video_encoding output = x.encoding;
    x.encoding = video_part_encoding(output);
    x.parts.extension = x.encoding.extension;
    const auto part = [&x](std::int64_t first, std::int64_t last, const std::string& path,
                           video_part_progress& shared) {
        x.first = first;
        x.last = last;
        x.shared = &shared;
        x.part_done = end_part;
        std::string why;   // told through shared
        const int status = video_export_window(x, path, why);
        shared.own_seconds = x.exporter_seconds;
        shared.buffers = int(x.buffers);
        shared.conversions = x.conversions;
        return status;
    };
    const auto tell = [&x](std::int64_t done, int running) {
        x.frames.done = done;
        const std::string text = std::to_string(running) + " encoders";
        video_progress_update(x.progress, done, text.c_str());
    };
    video_parts_result result;
    if (!video_parts_encode(x.parts, output, x.opt.out, part, tell, x.stop, result, error)) {
        video_progress_clear(x.progress);
        return video_export_stop_status(x);
    }
    x.exporter_seconds = processor_seconds(RUSAGE_SELF) + result.own_seconds;
    x.ffmpeg_seconds = processor_seconds(RUSAGE_CHILDREN) - result.own_seconds;
    x.buffers = std::size_t(result.buffers);
    x.conversions = result.conversions;
    return 0;
}

}  // namespace

int video_export_stop_status(const video_export& x)
{
    return stopped(x) ? 128 + int(*x.stop) : video_status_failed;
}

int video_export_choose(video_export& x, std::string& error)
{
    const video_options& o = x.opt;
    if (o.raw) {
        // What ffmpeg would read for these options: RGB for the lossless encodings, 4:2:0 otherwise.
        x.layout = o.lossless ? video_layout::bgra : video_layout::yuv420p;
    } else {
        if (!video_encoding_for(o.out, o.lossless, x.encoding, error))
            return video_status_usage;
        x.layout = x.encoding.layout;
        x.to_gif = x.encoding.container == "gif";
    }
    if (x.to_gif && !o.fps_given)
        x.opt.fps = 50;
    if (x.to_gif && !video_gif_fps_holds(o.fps)) {
        error = "--fps " + std::to_string(o.fps) +
                " cannot be held by a GIF, whose frames last whole hundredths of a second: give " +
                video_gif_fps_values();
        return video_status_usage;
    }
    if (o.clipped && !video_parse_clips(o.clip, x.clips, error))
        return video_status_usage;
    if (!o.raw && !x.to_gif && !video_ffmpeg_found()) {
        error = "ffmpeg is not on PATH (install Debian's ffmpeg package)";
        return video_status_failed;
    }
    return 0;
}

int video_export_lay_out(video_export& x, std::string& error)
{
    x.started = std::chrono::steady_clock::now();
    const video_plan plan = x.demo.plan();
    x.scenes = plan.scenes;
    x.length = plan.length;
    if (x.opt.dos) {
        if (!video_pc_record(x.pc_program, x.recording, error, x.stop) ||
            !video_pc_length(x.recording, x.length, error)) {
            if (stopped(x))
                error = "interrupted";
            return video_export_stop_status(x);
        }
    }
    if (x.length <= 0) {
        error = "the demo's run could not be laid out";
        return video_status_failed;
    }
    if (x.clips.empty())
        x.clips.push_back({0, x.length});
    if (!video_fit_clips(x.clips, x.length, error))
        return video_status_usage;
    video_frames_start(x.frames, x.opt.fps, x.clips);
    x.first = 0;
    x.last = x.frames.total;
    return 0;
}

std::string video_export_plan(video_export& x)
{
    const video_options& o = x.opt;
    video_progress_start(x.progress, x.frames.total);
    x.progress.start = x.started;
    // GIF and WebP are written by one encoder, whatever --jobs says; so is a clip too short to cut.
    int jobs = o.raw || x.to_gif || !x.encoding.joinable ? 1 : o.jobs > 0 ? o.jobs : video_jobs_default(o.scale);
    x.parts = video_parts_plan{};
    x.parts.cuts = video_parts_cuts(x.frames, x.scenes, jobs);
    const int parts = int(x.parts.cuts.size()) - 1;
    x.jobs = jobs = parts < jobs ? parts : jobs;
    // The threads follow the encoders that can run at once, as the file's bytes do.
    if (!o.raw && !x.to_gif)
        video_encoding_pin_threads(x.encoding, jobs, o.scale);
    if (jobs <= 1)
        return "";

    // Where memory does not hold them all, fewer run at once, each on its part of the cuts and with
    // the threads that jobs give: the file is the same, it only takes longer.
    const std::uint64_t per_encoder = video_encoder_memory(x.encoding, jobs, o.scale);
    const std::uint64_t available = video_memory_available(memory_figure());
    const int at_once = video_jobs_at_once(jobs, per_encoder, available);
    x.parts.jobs = at_once;
    x.parts.fps = o.fps;
    x.jobs_used = at_once;
    if (at_once >= jobs || o.jobs <= 0)
        return "";
    return printed("--jobs %d at --scale %d would need about %.1f GB (%.2f GB an encoder) and %.1f GB is available: "
                   "%d at once instead, each on one of the parts --jobs %d cuts, which makes the same file",
                   o.jobs, o.scale, double(per_encoder) * jobs / 1e9, double(per_encoder) / 1e9,
                   double(available) / 1e9, at_once, o.jobs);
}

int video_export_encode(video_export& x, std::string& error)
{
    if (x.jobs <= 1)
        return video_export_window(x, x.opt.out, error);
    return encode_parts(x, error);
}

int video_export_window(video_export& x, const std::string& path, std::string& error)
{
    const video_options& o = x.opt;
    x.frames = video_frames{};
    video_frames_start(x.frames, o.fps, x.clips);
    if (!start_output(x, path))
        return fail(x, x.error, error);
    if (x.shared != nullptr)
        x.shared->ffmpeg_group = x.encoder.ffmpeg.pid;
    video_screen_start(x.screen, x.width, x.height);
    const video_sink sink = sink_of(x);
    std::string why;
    if (o.dos) {
        if (!video_pc_replay(x.recording, sink, why) && !x.failed)
            fail_with(x, why);
    } else {
        x.demo.run(sink);
    }
    take_until(x, x.length);
    if (x.failed)
        return fail(x, x.error, error);
    x.buffers = x.encoder.ring.size();
    x.exporter_seconds = processor_seconds(RUSAGE_SELF);
    const bool finished = x.to_gif ? !stopped(x) && video_gif_finish(x.gif, why) : video_encoder_finish(x.encoder, why);
    if (!finished)
        return fail(x, stopped(x) ? std::string("interrupted") : why, error);
    x.ffmpeg_seconds = processor_seconds(RUSAGE_CHILDREN);
    return 0;
}

std::vector<std::string> video_export_summary(video_export& x)
{
    const video_options& o = x.opt;
    video_progress_clear(x.progress);
    const double took = video_progress_seconds(x.progress);
    const double seconds = double(x.frames.total) / o.fps;
    struct stat st{};
    const std::uint64_t bytes = o.raw || ::stat(o.out.c_str(), &st) != 0 ? x.encoder.written : std::uint64_t(st.st_size);
    const std::string what = o.raw ? std::string(video_layout_name(x.layout)) + " frames" : o.out;
    std::vector<std::string> lines = {
        printed("%s: %lld frames, %.2f s at %d fps, %d x %d, %s, in %.1f s (%.1fx real time)", what.c_str(),
                static_cast<long long>(x.frames.total), seconds, o.fps, x.width * o.scale, x.height * o.scale,
                video_size_text(bytes).c_str(), took, took > 0 ? seconds / took : 0.0)};
    if (o.stats)
        lines.push_back(printed("processor time: exporter %.2f s, ffmpeg %.2f s; %lld frames converted, %zu buffers, "
                                "%d encoders",
                                x.exporter_seconds, x.ffmpeg_seconds, static_cast<long long>(x.conversions),
                                x.buffers, x.jobs_used));
    return lines;
}
