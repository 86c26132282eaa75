// tribute_video_main.cpp -- tribute-video: the whole demo (or clips of it) as a video file, every frame taken at its
// instant on the reference timeline and streamed to ffmpeg, many times faster than the demo runs.
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video_convert.h"
#include "video_encoder.h"
#include "video_frames.h"
#include "video_gif.h"
#include "video_progress.h"
#include "video_sources.h"

namespace {

constexpr int status_failed = 1, status_usage = 2, status_interrupted = 130;

volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

struct options {
    bool dos = false;
    int scale = 2;
    int fps = 70;
    bool fps_given = false;
    bool lossless = false;
    bool raw = false;       // the raw frames themselves, for measurements
    bool stats = false;     // processor time of the exporter and of ffmpeg
    bool scenes = false;    // list the scenes' starts and stop
    std::string clip;
    std::string out;
};

const char usage_text[] =
    "tribute-video " TRIBUTE_VERSION "\n"
    "usage: tribute-video [--form sdl|dos] [--scale N] [--fps F] [--lossless] [--clip START-END[,...]]\n"
    "                     OUT.mp4|OUT.mkv|OUT.webm|OUT.webp|OUT.gif\n"
    "       tribute-video [same options] --raw FILE|-     the raw frames ffmpeg would read\n"
    "       tribute-video --scenes                        each scene's start on the reference timeline\n"
    "  --form sdl   tribute-sdl's demo on the recording back-end (default)\n"
    "  --form dos   tribute-dos's demo on the simulated PC (tribute-pc beside this program)\n"
    "  --scale N    whole-number pixel scale with nearest neighbour, 1 to 8 (default 2: 1600 x 1200)\n"
    "  --fps F      frames a second, 1 to 1000 (default 70, the display's own rate; for .gif 50,\n"
    "               and only rates whose frames start on whole hundredths: 1, 2, 4, 5, 10, 20, 25, 50)\n"
    "  --lossless   lossless RGB H.264 in .mkv, or lossless .webp (GIF is always exact)\n"
    "  --clip S-E   only seconds S to E of the run (several: 10-13,60-63)\n"
    "  --stats      print the processor time of the exporter and of ffmpeg\n";

int usage(const std::string& why)
{
    if (!why.empty())
        std::fprintf(stderr, "tribute-video: %s\n", why.c_str());
    std::fputs(usage_text, stderr);
    return status_usage;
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

// Reads the arguments; 0 to go on, otherwise the exit status.
int parse(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(usage_text, stdout);
            return -1;
        } else if (a == "--version") {
            std::puts("tribute-video " TRIBUTE_VERSION);
            return -1;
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
        } else if (a == "--clip") {
            if (next == nullptr)
                return usage("--clip takes START-END in seconds");
            o.clip = next;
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
            return usage("unknown option " + a);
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

// tribute-pc in the folder this program was started from (a build folder), else in the folder an install
// puts it in, TRIBUTE_HELPER_DIR from this program's own.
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
    video_layout layout = video_layout::yuv420p;
    video_frames frames;
    video_screen screen;
    video_encoder encoder;
    bool to_gif = false;                // written by video_gif, not ffmpeg
    video_gif gif;
    video_progress progress;
    std::vector<std::vector<std::uint32_t>> held;   // the row versions each frame buffer holds
    std::int64_t conversions = 0;
    std::vector<video_scene_start> scenes;
    const char* scene = "";
    bool failed = false;
    std::string error;

    // Sends every frame whose instant lies before ticks, showing the screen as it stands.
    void take_until(std::int64_t ticks)
    {
        while (!failed && video_frames_due_before(frames, ticks)) {
            if (interrupted) {
                failed = true;
                error = "interrupted";
                return;
            }
            if (to_gif && !video_gif_frame(gif, screen, error)) {
                failed = true;
                return;
            }
            if (!to_gif && (screen.changed || encoder.ring.empty())) {
                std::uint8_t* out = video_encoder_next_buffer(encoder);
                if (held.size() < encoder.ring.size())
                    held.resize(encoder.ring.size());
                video_screen_convert(screen, held[encoder.current], opt.scale, layout, out);
                ++conversions;
            }
            if (!to_gif && !video_encoder_write(encoder, error)) {
                failed = true;
                return;
            }
            const std::int64_t at = video_frames_instant(frames);
            for (const video_scene_start& s : scenes)
                if (s.ticks <= at)
                    scene = s.name;
            video_frames_step(frames);
            video_progress_update(progress, frames.done, scene);
        }
    }

    video_sink sink()
    {
        video_sink s;
        s.frame = [this](std::int64_t ticks, const std::uint8_t* frame, std::size_t row_bytes) {
            take_until(ticks);
            video_screen_frame(screen, frame, row_bytes);
        };
        s.colour = [this](std::int64_t ticks, std::uint8_t index, const video_rgb& c) {
            take_until(ticks);
            video_screen_colour(screen, index, c);
        };
        return s;
    }
};

int fail(exporter& x, const std::string& message)
{
    video_progress_clear(x.progress);
    video_encoder_abandon(x.encoder);
    video_gif_abandon(x.gif);
    std::fprintf(stderr, "tribute-video: %s\n", message.c_str());
    return interrupted ? status_interrupted : status_failed;
}

}  // namespace

int main(int argc, char** argv)
{
    exporter x;
    if (const int status = parse(argc, argv, x.opt))
        return status < 0 ? 0 : status;
    const options& o = x.opt;
    if (o.scenes) {
        const video_plan plan = video_sdl_plan();
        for (const video_scene_start& s : plan.scenes)
            std::printf("%-16s %9.3f s\n", s.name, vid_ticks_to_seconds(s.ticks));
        std::printf("%-16s %9.3f s\n", "end", vid_ticks_to_seconds(plan.length));
        return plan.length > 0 ? 0 : status_failed;
    }

    video_encoding encoding;
    std::string error;
    if (!o.raw && !video_encoding_for(o.out, o.lossless, encoding, error))
        return usage(error);
    x.layout = encoding.layout;
    x.to_gif = !o.raw && encoding.container == "gif";
    if (x.to_gif && !o.fps_given)
        x.opt.fps = 50;
    if (x.to_gif && !video_gif_fps_holds(o.fps))
        return usage("--fps " + std::to_string(o.fps) + " cannot be held by a GIF, whose frames last whole hundredths of a second: give " +
                     video_gif_fps_values());
    std::vector<video_clip> clips;
    if (!o.clip.empty() && !video_parse_clips(o.clip, clips, error))
        return usage(error);
    if (!o.raw && !x.to_gif && !video_ffmpeg_found()) {
        std::fprintf(stderr, "tribute-video: ffmpeg is not on PATH (install Debian's ffmpeg package)\n");
        return status_failed;
    }

    struct sigaction action{};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const auto started = std::chrono::steady_clock::now();
    // The plan: the run's length and its scenes; the dos form's recording is made first.
    const video_plan plan = video_sdl_plan();
    x.scenes = plan.scenes;
    std::int64_t length = plan.length;
    std::vector<std::uint8_t> recording;
    if (o.dos) {
        if (!video_pc_record(sibling("tribute-pc"), recording, error) || !video_pc_length(recording, length, error)) {
            std::fprintf(stderr, "tribute-video: %s\n", error.c_str());
            return interrupted ? status_interrupted : status_failed;
        }
    }
    if (length <= 0) {
        std::fprintf(stderr, "tribute-video: the demo's run could not be laid out\n");
        return status_failed;
    }
    if (clips.empty())
        clips.push_back({0, length});
    if (!video_fit_clips(clips, length, error))
        return usage(error);
    video_frames_start(x.frames, o.fps, clips);

    const int width = 800, height = 600;
    const int out_w = width * o.scale, out_h = height * o.scale;
    const bool started_ok = o.raw      ? video_encoder_start_raw(x.encoder, o.out, video_frame_bytes(x.layout, out_w, out_h), error)
                            : x.to_gif ? video_gif_start(x.gif, o.out, width, height, o.scale, o.fps, error)
                                       : video_encoder_start(x.encoder, encoding, o.out, out_w, out_h, o.fps, error);
    if (!started_ok)
        return fail(x, error);
    video_screen_start(x.screen, width, height);
    video_progress_start(x.progress, x.frames.total);
    x.progress.start = started;

    const video_sink sink = x.sink();
    if (o.dos) {
        if (!video_pc_replay(recording, sink, error) && !x.failed) {
            x.failed = true;
            x.error = error;
        }
    } else {
        video_sdl_run(sink);
    }
    x.take_until(length);
    if (x.failed)
        return fail(x, x.error);
    const double exporter_seconds = processor_seconds(RUSAGE_SELF);
    const bool finished = x.to_gif ? !interrupted && video_gif_finish(x.gif, error)
                                   : video_encoder_finish(x.encoder, interrupted, error);
    if (!finished)
        return fail(x, interrupted ? std::string("interrupted") : error);
    video_progress_clear(x.progress);

    const double took = video_progress_seconds(x.progress);
    const double seconds = double(x.frames.total) / o.fps;
    struct stat st{};
    const std::uint64_t bytes = o.raw || ::stat(o.out.c_str(), &st) != 0 ? x.encoder.written : std::uint64_t(st.st_size);
    std::fprintf(stderr, "tribute-video: %s: %lld frames, %.2f s at %d fps, %d x %d, %s, in %.1f s (%.1fx real time)\n",
                 o.raw ? (std::string(video_layout_name(x.layout)) + " frames").c_str() : o.out.c_str(),
                 static_cast<long long>(x.frames.total), seconds, o.fps, out_w, out_h, video_size_text(bytes).c_str(),
                 took, took > 0 ? seconds / took : 0.0);
    if (o.stats)
        std::fprintf(stderr, "tribute-video: processor time: exporter %.2f s, ffmpeg %.2f s; %lld frames converted, %zu buffers\n",
                     exporter_seconds, processor_seconds(RUSAGE_CHILDREN), static_cast<long long>(x.conversions),
                     x.encoder.ring.size());
    return 0;
}
