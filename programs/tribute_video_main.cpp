// tribute_video_main.cpp -- tribute-video: the whole demo (or clips of it) as a video file, every frame taken at its
// instant on the reference timeline and streamed to ffmpeg, many times faster than the demo runs.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gfx.h"
#include "video_export.h"

namespace {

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
    return video_status_usage;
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

// The options that take a value, next (the argument after a, or null): 1 when a is one and next was
// taken, 0 when a is none of them, otherwise the exit status of a value it does not take.
int take_value(const std::string& a, const char* next, video_options& o)
{
    if (a == "--form") {
        if (next == nullptr || (std::strcmp(next, "sdl") != 0 && std::strcmp(next, "dos") != 0))
            return usage("--form takes sdl or dos");
        o.dos = std::strcmp(next, "dos") == 0;
    } else if (a == "--scale") {
        if (!parse_int(next, 1, 8, o.scale))
            return usage("--scale takes a whole number from 1 to 8");
    } else if (a == "--fps") {
        if (!parse_int(next, 1, 1000, o.fps))
            return usage("--fps takes a whole number from 1 to 1000");
        o.fps_given = true;
    } else if (a == "--jobs") {
        if (!parse_int(next, 1, video_jobs_most, o.jobs))
            return usage("--jobs takes a whole number from 1 to " + std::to_string(video_jobs_most));
    } else if (a == "--clip") {
        if (next == nullptr)
            return usage("--clip takes START-END in seconds");
        o.clip = next;
        o.clipped = true;
    } else {
        return 0;
    }
    return 1;
}

// The options that stand alone; false when a is none of them.
bool take_flag(const std::string& a, video_options& o)
{
    bool* const flag = a == "--lossless" ? &o.lossless
                       : a == "--raw"    ? &o.raw
                       : a == "--stats"  ? &o.stats
                       : a == "--scenes" ? &o.scenes
                                         : nullptr;
    if (flag != nullptr)
        *flag = true;
    return flag != nullptr;
}

// Reads the arguments; 0 to go on, -1 when --help was answered, otherwise the exit status.
int parse(int argc, char** argv, video_options& o)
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
            return stdout_written() ? -1 : video_status_failed;
        } else if (a == "--version") {
            std::puts("tribute-video " TRIBUTE_VERSION);
            return stdout_written() ? -1 : video_status_failed;
        } else if (const int taken = take_value(a, next, o)) {
            if (taken != 1)
                return taken;
            ++i;
        } else if (!take_flag(a, o)) {
            if (a.size() > 1 && a[0] == '-' && !(o.raw && a == "-"))
                return usage("unknown option " + a + " (a name that begins with - goes after --: -- " + a + ")");
            if (!o.out.empty())
                return usage("one output file only");
            o.out = a;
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

video_export* active = nullptr;   // what an allocation failure must clean up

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
    ::_exit(video_status_failed);
}

// Lists the scenes' starts and the run's end; 1 when standard output cannot take them.
int list_scenes()
{
    const video_plan plan = video_sdl_plan();
    for (const video_scene_start& s : plan.scenes)
        std::printf("%-16s %9.3f s\n", s.name, vid_ticks_to_seconds(s.ticks));
    std::printf("%-16s %9.3f s\n", "end", vid_ticks_to_seconds(plan.length));
    if (!stdout_written())
        return video_status_failed;
    return plan.length > 0 ? 0 : video_status_failed;
}

void tell(const std::string& message) { std::fprintf(stderr, "tribute-video: %s\n", message.c_str()); }

// The export of tribute-sdl's demo (linked here) or tribute-pc's run; 0 or the exit status.
int export_video(video_export& x)
{
    x.demo = {video_sdl_plan, video_sdl_run};
    x.width = gfx_mode_width;
    x.height = gfx_mode_height;
    x.stop = &stop_signal;
    std::string error;
    int status = video_export_choose(x, error);
    if (status == 0) {
        catch_stop_signals();
        if (x.opt.dos)
            x.pc_program = sibling("tribute-pc");
        status = video_export_lay_out(x, error);
    }
    if (status == 0) {
        const std::string notice = video_export_plan(x);
        if (!notice.empty())
            tell(notice);
        status = video_export_encode(x, error);
    }
    if (status == video_status_usage)
        return usage(error);
    if (status != 0) {
        tell(error);
        return status;
    }
    for (const std::string& line : video_export_summary(x))
        tell(line);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(on_out_of_memory);
    static video_export x;
    active = &x;
    if (const int status = parse(argc, argv, x.opt))
        return status < 0 ? 0 : status;
    if (x.opt.scenes)
        return list_scenes();
    return export_video(x);
}
