// tribute_video_main.cpp -- tribute-video: the whole demo (or clips of it) as a video file, every frame taken at its
// instant on the reference timeline and streamed to ffmpeg, many times faster than the demo runs.
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gfx.h"
#include "video_convert.h"
#include "video_encoder.h"
#include "video_frames.h"
#include "video_gif.h"
#include "video_parts.h"
#include "video_progress.h"
#include "video_sources.h"

namespace {

constexpr int status_failed = 1, status_usage = 2;

// The signal that asked for the stop (SIGINT, SIGTERM, SIGHUP, or another whose default would end the
// process); the exit status is 128 + it.
volatile sig_atomic_t stop_signal = 0;

void on_stop(int s)
{
    if (stop_signal == 0)
        stop_signal = s;
}

// Every signal whose default action ends the process stops the export as Ctrl+C does, so that none
// leaves a temporary file or folder behind; but not the program's own faults (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGSYS, SIGTRAP), after which its memory is not to be trusted. SIGINT, SIGTERM and
// SIGHUP are caught always; the others only when left to their default: one the process was started
// with ignored stays ignored, and one another part of it handles (a profiler's SIGPROF) stays its.
void catch_stop_signals()
{
    struct sigaction action{};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns at the signal, and the stop is seen.
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    std::vector<int> others = {SIGQUIT,  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                               SIGXCPU,  SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        others.push_back(s);
    for (const int s : others) {
        struct sigaction before{};
        if (::sigaction(s, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
            before.sa_handler == SIG_DFL)
            ::sigaction(s, &action, nullptr);
    }
    // A reader that has gone and a file size limit (ulimit -f) fail the write, which is reported with
    // its reason, instead of ending the process with the temporary file left.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

struct options {
    bool dos = false;
    int scale = 2;
    int fps = 70;
    bool fps_given = false;
    int jobs = 0;           // encoders at once; 0: as many as the processors allow
    bool lossless = false;
    bool raw = false;       // the raw frames themselves, for measurements
    bool stats = false;     // processor time of the exporter and of ffmpeg
    bool scenes = false;    // list the scenes' starts and stop
    bool clipped = false;   // --clip was given
    std::string clip;
    std::string out;
};

const char usage_text[] =
    "tribute-video " TRIBUTE_VERSION "\n"
    "usage: tribute-video [--form sdl|dos] [--scale N] [--fps F] [--lossless] [--clip START-END[,...]] [--jobs N]\n"
    "                     [--] OUT.mp4|OUT.mkv|OUT.webm|OUT.webp|OUT.gif\n"
    "       tribute-video [same options] --raw FILE|-     the raw frames ffmpeg would read\n"
    "       tribute-video --scenes                        each scene's start on the reference timeline\n"
    "  --form sdl   tribute-sdl's demo on the memory back-end (default)\n"
    "  --form dos   tribute-dos's demo on the simulated PC (tribute-pc beside this program)\n"
    "  --scale N    whole-number pixel scale with nearest neighbour, 1 to 8 (default 2: 1600 x 1200)\n"
    "  --fps F      frames a second, 1 to 1000 (default 70, the display's own rate; for .gif 50,\n"
    "               and only rates whose frames start on whole hundredths: 1, 2, 4, 5, 10, 20, 25, 50)\n"
    "  --lossless   lossless RGB H.264 in .mkv, or lossless .webp (GIF is always exact)\n"
    "  --clip S-E   only seconds S to E of the run (several: 10-13,60-63)\n"
    "  --jobs N     encoders at once for .mp4, .mkv and .webm, 1 to 64 (default: one per processor, at most\n"
    "               16, fewer for large scales); the same N and scale give the same file\n"
    "  --stats      print the processor time of the exporter and of ffmpeg\n"
    "  --           ends the options: what follows is the output's name, even one that begins with -\n";

int usage(const std::string& why)
{
    if (!why.empty())
        std::fprintf(stderr, "tribute-video: %s\n", why.c_str());
    std::fputs(usage_text, stderr);
    return status_usage;
}

// Whether everything printed on standard output got there; a message and false when not.
bool stdout_written()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "tribute-video: cannot write standard output: %s\n", std::strerror(errno));
    return false;
}

bool parse_int(const char* text, int low, int high, int& value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

// Reads the arguments; 0 to go on, -1 when --help was answered, otherwise the exit status.
int parse(int argc, char** argv, options& o)
{
    bool names_only = false;   // after --, every argument is a name, whatever it begins with
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (names_only) {
            if (!o.out.empty())
                return usage("one output file only");
            o.out = a;
        } else if (a == "--") {
            names_only = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage_text, stdout);
            return stdout_written() ? -1 : status_failed;
        } else if (a == "--version") {
            std::puts("tribute-video " TRIBUTE_VERSION);
            return stdout_written() ? -1 : status_failed;
        } else if (a == "--form") {
            if (next == nullptr || (std::strcmp(next, "sdl") != 0 && std::strcmp(next, "dos") != 0))
                return usage("--form takes sdl or dos");
            o.dos = std::strcmp(next, "dos") == 0;
            ++i;
        } else if (a == "--scale") {
            if (!parse_int(next, 1, 8, o.scale))
                return usage("--scale takes a whole number from 1 to 8");
            ++i;
        } else if (a == "--fps") {
            if (!parse_int(next, 1, 1000, o.fps))
                return usage("--fps takes a whole number from 1 to 1000");
            o.fps_given = true;
            ++i;
        } else if (a == "--jobs") {
            if (!parse_int(next, 1, video_jobs_most, o.jobs))
                return usage("--jobs takes a whole number from 1 to " + std::to_string(video_jobs_most));
            ++i;
        } else if (a == "--clip") {
            if (next == nullptr)
                return usage("--clip takes START-END in seconds");
            o.clip = next;
            o.clipped = true;
            ++i;
        } else if (a == "--lossless") {
            o.lossless = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--scenes") {
            o.scenes = true;
        } else if (a.size() > 1 && a[0] == '-' && !(o.raw && a == "-")) {
            return usage("unknown option " + a + " (a name that begins with - goes after --: -- " + a + ")");
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            return usage("one output file only");
        }
    }
    if (o.out.empty() && !o.scenes)
        return usage("no output file named");
    return 0;
}

// A helper program in this executable's own folder (a build folder; /proc/self/exe names the
// executable wherever it was started from), else in the folder an install puts it in,
// TRIBUTE_HELPER_DIR from that folder.
std::string sibling(const char* name)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return name;
    std::string path(self, std::size_t(n));
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const std::string beside = folder + name;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return folder + TRIBUTE_HELPER_DIR "/" + name;
}

double processor_seconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The export in progress: the frames still to take, the screen they show, where they go.
struct exporter {
    options opt;
    video_encoding encoding;
    video_layout layout = video_layout::yuv420p;
    std::int64_t length = 0;               // the run's, in ticks
    std::vector<std::uint8_t> recording;   // the dos form's
    std::vector<video_clip> clips;
    video_frames frames;
    std::int64_t first = 0, last = 0;      // the frames this process encodes: [first, last)
    video_part_progress* shared = nullptr; // where a part's encoder tells the frames it has done
    video_screen screen;
    video_encoder encoder;
    bool to_gif = false;                   // written by video_gif, not ffmpeg
    video_gif gif;
    video_progress progress;
    std::vector<std::vector<std::uint32_t>> held;   // the row versions each frame buffer holds
    std::int64_t conversions = 0;
    std::vector<video_scene_start> scenes;
    const char* scene = "";
    bool failed = false;
    std::string error;
    std::chrono::steady_clock::time_point started;
    double exporter_seconds = 0, ffmpeg_seconds = 0;
    int jobs_used = 1;
    std::size_t buffers = 0;

    void fail_with(const std::string& why)
    {
        failed = true;
        error = why;
    }

    // Sends every frame whose instant lies before ticks, showing the screen as it stands; frames
    // outside [first, last) are only counted.
    void take_until(std::int64_t ticks)
    {
        while (!failed && video_frames_due_before(frames, ticks)) {
            if (stop_signal != 0)
                return fail_with("interrupted");
            if (frames.done >= first && frames.done < last && !send())
                return;
            const std::int64_t at = video_frames_instant(frames);
            for (const video_scene_start& s : scenes)
                if (s.ticks <= at)
                    scene = s.name;
            video_frames_step(frames);
            if (shared == nullptr) {
                video_progress_update(progress, frames.done, scene);
                continue;
            }
            shared->done = frames.done - first < last - first ? frames.done - first : last - first;
            if (frames.done == last)
                end_part();
        }
    }

    // A part's process has sent its last frame: the rest of the run is of no use to it, so it finishes
    // its file and ends here rather than running the demo to its end. It ends by _exit from inside a
    // present (the present feeds the sink that calls this): the demo has no way out of its scenes but
    // to play them all, and _exit runs no exit handler and no static destructor, which belong to the
    // process that forked this one (whose standard streams it would flush a second time).
    [[noreturn]] void end_part()
    {
        std::string why;
        int status = 0;
        buffers = encoder.ring.size();
        if (!video_encoder_finish(encoder, why)) {
            std::snprintf(shared->error, sizeof shared->error, "%s", why.c_str());
            status = stop_signal != 0 ? 128 + int(stop_signal) : 1;
        }
        shared->ffmpeg_group = 0;
        shared->own_seconds = processor_seconds(RUSAGE_SELF);
        shared->buffers = int(buffers);
        shared->conversions = conversions;
        ::_exit(status);
    }

    bool send()
    {
        if (to_gif) {
            failed = !video_gif_frame(gif, screen, error);
            return !failed;
        }
        if (screen.changed || encoder.ring.empty() || frames.done == first) {
            std::uint8_t* out = video_encoder_next_buffer(encoder, error);
            if (out == nullptr) {
                failed = true;
                return false;
            }
            if (held.size() < encoder.ring.size())
                held.resize(encoder.ring.size());
            video_screen_convert(screen, held[encoder.current], opt.scale, layout, out);
            ++conversions;
        }
        if (!video_encoder_write(encoder, error)) {
            failed = true;
            return false;
        }
        return true;
    }

    video_sink sink()
    {
        video_sink s;
        s.frame = [this](std::int64_t ticks, const std::uint8_t* frame, std::size_t row_bytes) {
            take_until(ticks);
            // Before a part's first frame no buffer holds rows worth keeping: copied whole, uncompared.
            if (frames.done < first)
                video_screen_replace(screen, frame, row_bytes);
            else
                video_screen_frame(screen, frame, row_bytes);
        };
        s.colour = [this](std::int64_t ticks, std::uint8_t index, const video_rgb& c) {
            take_until(ticks);
            video_screen_colour(screen, index, c);
        };
        return s;
    }
};

exporter* active = nullptr;   // what an allocation failure must clean up

int stop_status() { return stop_signal != 0 ? 128 + int(stop_signal) : status_failed; }

int fail(exporter& x, const std::string& message)
{
    video_progress_clear(x.progress);
    video_encoder_abandon(x.encoder);
    video_gif_abandon(x.gif);
    // A part's process leaves the telling to the one that watches it.
    if (x.shared != nullptr) {
        x.shared->ffmpeg_group = 0;
        std::snprintf(x.shared->error, sizeof x.shared->error, "%s", message.c_str());
    } else
        std::fprintf(stderr, "tribute-video: %s\n", message.c_str());
    return stop_status();
}

// Every allocation but the frame buffers (which are checked where they are made) ends here when memory
// runs short: the temporary file goes, ffmpeg ends with this process.
void on_out_of_memory()
{
    static const char text[] = "tribute-video: out of memory\n";
    if (active != nullptr) {
        if (const char* pending = video_output_pending(active->encoder.output))
            ::unlink(pending);
        if (const char* pending = video_output_pending(active->gif.output))
            ::unlink(pending);
    }
    [[maybe_unused]] const ssize_t told = ::write(2, text, sizeof text - 1);
    ::_exit(status_failed);
}

// Frame width and height at the chosen scale.
int out_width(const options& o) { return gfx_mode_width * o.scale; }
int out_height(const options& o) { return gfx_mode_height * o.scale; }

// The frames [x.first, x.last) into path through one ffmpeg (or raw): the whole export, or one part.
int encode(exporter& x, const std::string& path)
{
    const options& o = x.opt;
    const int w = out_width(o), h = out_height(o);
    x.frames = video_frames{};
    video_frames_start(x.frames, o.fps, x.clips);
    const bool started_ok =
        o.raw      ? video_encoder_start_raw(x.encoder, path, video_frame_bytes(x.layout, w, h), &stop_signal, x.error)
        : x.to_gif ? video_gif_start(x.gif, path, gfx_mode_width, gfx_mode_height, o.scale, o.fps, x.error)
                   : video_encoder_start(x.encoder, x.encoding, path, w, h, o.fps, &stop_signal, x.error);
    if (!started_ok)
        return fail(x, x.error);
    if (x.shared != nullptr)
        x.shared->ffmpeg_group = x.encoder.ffmpeg.pid;
    video_screen_start(x.screen, gfx_mode_width, gfx_mode_height);
    const video_sink sink = x.sink();
    std::string error;
    if (o.dos) {
        if (!video_pc_replay(x.recording, sink, error) && !x.failed)
            x.fail_with(error);
    } else {
        video_sdl_run(sink);
    }
    x.take_until(x.length);
    if (x.failed)
        return fail(x, x.error);
    x.buffers = x.encoder.ring.size();
    x.exporter_seconds = processor_seconds(RUSAGE_SELF);
    const bool finished = x.to_gif ? stop_signal == 0 && video_gif_finish(x.gif, error)
                                   : video_encoder_finish(x.encoder, error);
    if (!finished)
        return fail(x, stop_signal != 0 ? std::string("interrupted") : error);
    x.ffmpeg_seconds = processor_seconds(RUSAGE_CHILDREN);
    return 0;
}

// Lists the scenes' starts and the run's end; 1 when standard output cannot take them.
int list_scenes()
{
    const video_plan plan = video_sdl_plan();
    for (const video_scene_start& s : plan.scenes)
        std::printf("%-16s %9.3f s\n", s.name, vid_ticks_to_seconds(s.ticks));
    std::printf("%-16s %9.3f s\n", "end", vid_ticks_to_seconds(plan.length));
    if (!stdout_written())
        return status_failed;
    return plan.length > 0 ? 0 : status_failed;
}

// Everything before the first frame: the output's encoding, the clips, the run laid out (the dos
// form's recording made); 0 to go on, otherwise the exit status.
int prepare(exporter& x)
{
    const options& o = x.opt;
    std::string error;
    if (o.raw) {
        // What ffmpeg would read for these options: RGB for the lossless encodings, 4:2:0 otherwise.
        x.layout = o.lossless ? video_layout::bgra : video_layout::yuv420p;
    } else {
        if (!video_encoding_for(o.out, o.lossless, x.encoding, error))
            return usage(error);
        x.layout = x.encoding.layout;
        x.to_gif = x.encoding.container == "gif";
    }
    if (x.to_gif && !o.fps_given)
        x.opt.fps = 50;
    if (x.to_gif && !video_gif_fps_holds(o.fps))
        return usage("--fps " + std::to_string(o.fps) +
                     " cannot be held by a GIF, whose frames last whole hundredths of a second: give " +
                     video_gif_fps_values());
    if (o.clipped && !video_parse_clips(o.clip, x.clips, error))
        return usage(error);
    if (!o.raw && !x.to_gif && !video_ffmpeg_found()) {
        std::fprintf(stderr, "tribute-video: ffmpeg is not on PATH (install Debian's ffmpeg package)\n");
        return status_failed;
    }

    catch_stop_signals();

    x.started = std::chrono::steady_clock::now();
    const video_plan plan = video_sdl_plan();
    x.scenes = plan.scenes;
    x.length = plan.length;
    if (o.dos) {
        if (!video_pc_record(sibling("tribute-pc"), x.recording, error, &stop_signal) ||
            !video_pc_length(x.recording, x.length, error)) {
            std::fprintf(stderr, "tribute-video: %s\n", stop_signal != 0 ? "interrupted" : error.c_str());
            return stop_status();
        }
    }
    if (x.length <= 0) {
        std::fprintf(stderr, "tribute-video: the demo's run could not be laid out\n");
        return status_failed;
    }
    if (x.clips.empty())
        x.clips.push_back({0, x.length});
    if (!video_fit_clips(x.clips, x.length, error))
        return usage(error);
    video_frames_start(x.frames, o.fps, x.clips);
    x.first = 0;
    x.last = x.frames.total;
    return 0;
}

// The file that tells the memory available, in /proc/meminfo's form: TRIBUTE_VIDEO_MEMINFO names another,
// so that a test can give the figure it needs.
const char* memory_figure()
{
    const char* named = std::getenv("TRIBUTE_VIDEO_MEMINFO");
    return named != nullptr && *named != '\0' ? named : "/proc/meminfo";
}

// The export itself: one encoder, or parts encoded at once and joined; 0 or the exit status.
int run(exporter& x)
{
    const options& o = x.opt;
    video_progress_start(x.progress, x.frames.total);
    x.progress.start = x.started;
    // GIF and WebP are written by one encoder, whatever --jobs says; so is a clip too short to cut.
    int jobs = o.raw || x.to_gif || !x.encoding.joinable ? 1 : o.jobs > 0 ? o.jobs : video_jobs_default(o.scale);
    video_parts_plan plan;
    plan.cuts = video_parts_cuts(x.frames, x.scenes, jobs);
    const int parts = int(plan.cuts.size()) - 1;
    jobs = parts < jobs ? parts : jobs;
    // The threads follow the encoders that can run at once, as the file's bytes do.
    if (!o.raw && !x.to_gif)
        video_encoding_pin_threads(x.encoding, jobs, o.scale);
    if (jobs <= 1)
        return encode(x, o.out);

    // Where memory does not hold them all, fewer run at once, each on its part of the cuts and with
    // the threads that jobs give: the file is the same, it only takes longer.
    const std::uint64_t per_encoder = video_encoder_memory(x.encoding, jobs, o.scale);
    const std::uint64_t available = video_memory_available(memory_figure());
    const int at_once = video_jobs_at_once(jobs, per_encoder, available);
    if (at_once < jobs && o.jobs > 0)
        std::fprintf(stderr,
                     "tribute-video: --jobs %d at --scale %d would need about %.1f GB (%.2f GB an encoder) and %.1f GB "
                     "is available: %d at once instead, each on one of the parts --jobs %d cuts, which makes the same "
                     "file\n",
                     o.jobs, o.scale, double(per_encoder) * jobs / 1e9, double(per_encoder) / 1e9, double(available) / 1e9,
                     at_once, o.jobs);
    plan.jobs = at_once;
    plan.fps = o.fps;
    // Each part's process encodes with the part encoding; the join writes the output's own.
    const video_encoding output = x.encoding;
    x.encoding = video_part_encoding(output);
    plan.extension = x.encoding.extension;
    x.jobs_used = at_once;
    const auto part = [&x](std::int64_t first, std::int64_t last, const std::string& path,
                           video_part_progress& shared) {
        x.first = first;
        x.last = last;
        x.shared = &shared;
        const int status = encode(x, path);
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
    std::string error;
    if (!video_parts_encode(plan, output, o.out, part, tell, &stop_signal, result, error)) {
        video_progress_clear(x.progress);
        std::fprintf(stderr, "tribute-video: %s\n", error.c_str());
        return stop_status();
    }
    x.exporter_seconds = processor_seconds(RUSAGE_SELF) + result.own_seconds;
    x.ffmpeg_seconds = processor_seconds(RUSAGE_CHILDREN) - result.own_seconds;
    x.buffers = std::size_t(result.buffers);
    x.conversions = result.conversions;
    return 0;
}

// The summary line (and --stats); 1 when the summary itself cannot be written.
int report(exporter& x)
{
    const options& o = x.opt;
    video_progress_clear(x.progress);
    const double took = video_progress_seconds(x.progress);
    const double seconds = double(x.frames.total) / o.fps;
    struct stat st{};
    const std::uint64_t bytes = o.raw || ::stat(o.out.c_str(), &st) != 0 ? x.encoder.written : std::uint64_t(st.st_size);
    const std::string what = o.raw ? std::string(video_layout_name(x.layout)) + " frames" : o.out;
    std::fprintf(stderr, "tribute-video: %s: %lld frames, %.2f s at %d fps, %d x %d, %s, in %.1f s (%.1fx real time)\n",
                 what.c_str(), static_cast<long long>(x.frames.total), seconds, o.fps, out_width(o), out_height(o),
                 video_size_text(bytes).c_str(), took, took > 0 ? seconds / took : 0.0);
    if (o.stats)
        std::fprintf(stderr,
                     "tribute-video: processor time: exporter %.2f s, ffmpeg %.2f s; %lld frames converted, %zu buffers, "
                     "%d encoders\n",
                     x.exporter_seconds, x.ffmpeg_seconds, static_cast<long long>(x.conversions), x.buffers,
                     x.jobs_used);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(on_out_of_memory);
    static exporter x;
    active = &x;
    if (const int status = parse(argc, argv, x.opt))
        return status < 0 ? 0 : status;
    if (x.opt.scenes)
        return list_scenes();
    if (const int status = prepare(x))
        return status;
    if (const int status = run(x))
        return status;
    return report(x);
}
