// video_parts.cpp -- parts encoded by forked processes at once, watched and stopped from here, joined by ffmpeg.
#include "video_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "video_join.h"
#include "video_output.h"

namespace {

// How long the watcher sleeps between looks; and how long a stopped part may take to clean up.
constexpr int watch_ms = 20;
constexpr int stop_grace_ms = 500;

// ms must stay below 1000, since nanosleep refuses a full second in the nanoseconds. A signal ends
// the sleep early and the rest is not made up, so a stop request is noticed at once.
void sleep_ms(int ms)
{
    timespec t{0, long(ms) * 1000000L};
    ::nanosleep(&t, nullptr);
}

// A null pointer means that nobody can ask for a stop.
bool stopped(const volatile sig_atomic_t* stop) { return stop != nullptr && *stop != 0; }

// The hidden folder (".tvdXXXXXX") the parts are written in, beside the output; removed with all it
// holds. Held locked while the export lives (video_temporary_hold), so that a later export removes it
// only once every process of this one has gone.
struct parts_folder {
    std::string path;
    int lock_fd = -1;
    ~parts_folder()
    {
        if (path.empty())
            return;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(d))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlink((path + "/" + entry->d_name).c_str());
            ::closedir(d);
        }
        ::rmdir(path.c_str());
        if (lock_fd >= 0)
            ::close(lock_fd);
    }
};

bool make_folder(parts_folder& f, const std::string& output, std::string& error)
{
    const std::size_t slash = output.find_last_of('/');
    const std::string where = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    char absolute[PATH_MAX];
    if (::realpath(where.c_str(), absolute) == nullptr) {
        error = "cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    video_remove_abandoned(absolute);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = absolute;
        if (name.back() != '/')
            name += '/';
        name += ".tvdXXXXXX";   // mkdtemp takes no suffix
        if (::mkdtemp(name.data()) == nullptr) {
            error = "cannot write " + output + ": " + std::strerror(errno);
            return false;
        }
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot write " + output + ": " + std::strerror(errno);
            ::rmdir(name.c_str());
            return false;
        }
        if (video_temporary_hold(fd, name)) {
            f.path = name;
            f.lock_fd = fd;
            return true;
        }
        ::close(fd);
    }
    error = "cannot write " + output + ": its part folders were removed as it made them";
    return false;
}

// One part's process.
struct worker {
    pid_t pid = -1;
    std::size_t part = 0;
};

// Stops the running parts: asked first (each removes its own file and ends its ffmpeg), killed when slow;
// then the process group of any ffmpeg a killed part left (the kernel ends ffmpeg itself with its part,
// not what ffmpeg started).
void stop_all(std::vector<worker>& running, video_part_progress* shared, std::size_t parts)
{
    for (const worker& w : running)
        ::kill(w.pid, SIGTERM);
    // Ended parts are reaped and dropped from the list, so SIGKILL goes only to processes not yet
    // waited for, whose numbers cannot have been reused. It is sent from the look at 500 ms on,
    // and the loop ends when none is left.
    for (int waited = 0; !running.empty(); waited += watch_ms) {
        for (std::size_t i = 0; i < running.size();) {
            if (::waitpid(running[i].pid, nullptr, WNOHANG) == running[i].pid) {
                running.erase(running.begin() + std::ptrdiff_t(i));
            } else {
                if (waited >= stop_grace_ms)
                    ::kill(running[i].pid, SIGKILL);
                ++i;
            }
        }
        if (!running.empty())
            sleep_ms(watch_ms);
    }
    // A negative number signals a whole process group. The test for more than 0 matters: 0 would
    // address our own group.
    for (std::size_t i = 0; i < parts; ++i)
        if (shared[i].ffmpeg_group > 0)
            ::kill(-shared[i].ffmpeg_group, SIGKILL);
}

// Each part's file in the folder, and its length in frames.
std::vector<video_part> part_files(const video_parts_plan& plan, const std::string& folder)
{
    std::vector<video_part> files(plan.cuts.size() - 1);
    for (std::size_t i = 0; i < files.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%03zu.", i);
        files[i].path = folder + name + plan.extension;
        files[i].frames = plan.cuts[i + 1] - plan.cuts[i];
    }
    return files;
}

// The parts being encoded: which have started, which have finished, which run now.
struct watch {
    const video_parts_plan& plan;
    const std::vector<video_part>& files;
    video_part_progress* shared;        // each part's report, in memory the processes share
    const video_part_encoder& encode;
    pid_t parent;
    std::vector<worker> running = {};
    std::size_t started = 0, finished = 0;
};

// Starts parts until plan.jobs run (or none is left, or stop is set); false with a message when a
// process cannot be made.
bool start_parts(watch& w, const volatile sig_atomic_t* stop, std::string& error)
{
    const std::size_t parts = w.files.size();
    while (w.running.size() < std::size_t(w.plan.jobs) && w.started < parts && !stopped(stop)) {
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A part ends with the process that joins: asked to stop, it removes its own file.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != w.parent)
                ::_exit(1);
            const std::size_t i = w.started;
            const int status = w.encode(w.plan.cuts[i], w.plan.cuts[i + 1], w.files[i].path, w.shared[i]);
            std::fflush(stderr);
            ::_exit(status);
        }
        if (pid < 0) {
            error = std::string("cannot start an encoder's process: ") + std::strerror(errno);
            return false;
        }
        w.running.push_back({pid, w.started});
        ++w.started;
    }
    return true;
}

// Counts the parts whose processes have ended well; false with the reason at the first that failed.
bool reap_parts(watch& w, std::string& error)
{
    for (std::size_t i = 0; i < w.running.size();) {
        int status = 0;
        if (::waitpid(w.running[i].pid, &status, WNOHANG) != w.running[i].pid) {
            ++i;
            continue;
        }
        const std::size_t part = w.running[i].part;
        w.running.erase(w.running.begin() + std::ptrdiff_t(i));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            error = w.shared[part].error[0] != '\0'
                        ? std::string(w.shared[part].error)
                        : "an encoder's process failed (status " + std::to_string(code) + ")";
            return false;
        }
        ++w.finished;
    }
    return true;
}

std::int64_t frames_done(const video_part_progress* shared, std::size_t parts)
{
    std::int64_t done = 0;
    for (std::size_t i = 0; i < parts; ++i)
        done += shared[i].done;
    return done;
}

// What the parts' processes told: their processor time, the most buffers one used, the conversions.
void add_up(video_parts_result& result, const video_part_progress* shared, std::size_t parts)
{
    for (std::size_t i = 0; i < parts; ++i) {
        result.own_seconds += shared[i].own_seconds;
        result.buffers = std::max(result.buffers, shared[i].buffers);
        result.conversions += shared[i].conversions;
    }
}

}  // namespace

// Counts the processors this process may run on, not all the machine has. The cap falls with the
// square of the scale: 16 at scales 1 and 2, 7 at 3, 4 at 4, and 1 from 8 on. Scale must not be 0.
int video_jobs_default(int scale)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(processors, 1, std::clamp(64 / (scale * scale), 1, 16));
}

std::uint64_t video_encoder_memory(const video_encoding& e, int jobs, int scale)
{
    // Peaks measured (two seconds of the flight, every process summed) less a base of about 96 MB:
    // x264 at 6400 x 4800 with 2 threads took 730 MB (lossless RGB 1.2 GB), at 3200 x 2400 with 4
    // threads 330 MB (500 MB), at 1600 x 1200 with 16 threads 270 MB (355 MB); VP9 at 3200 x 2400
    // 1.05 GB and at 6400 x 4800 3.55 GB, whatever its threads. Bytes a pixel: x264 12 + 6 a thread,
    // lossless 26 + 7 a thread, VP9 128.
    constexpr std::uint64_t base = 96u << 20;
    const std::uint64_t pixels = std::uint64_t(800 * scale) * std::uint64_t(600 * scale);
    const std::uint64_t threads = std::uint64_t(video_encoder_threads(jobs, scale));
    std::uint64_t per_pixel = 12 + 6 * threads;
    if (e.container == "webm")
        per_pixel = 128;
    else if (e.layout == video_layout::bgra)
        per_pixel = 26 + 7 * threads;
    return base + pixels * per_pixel;
}

std::uint64_t video_memory_available(const char* meminfo)
{
    if (std::FILE* f = std::fopen(meminfo, "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
        std::fclose(f);
        if (found)
            return std::uint64_t(kb) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
}

int video_jobs_at_once(int jobs, std::uint64_t per_encoder, std::uint64_t available)
{
    if (available == 0 || per_encoder == 0)
        return jobs;
    const std::uint64_t fit = available / 10 * 9 / per_encoder;
    return int(std::clamp<std::uint64_t>(fit, 1, std::uint64_t(std::max(jobs, 1))));
}

std::vector<std::int64_t> video_parts_cuts(const video_frames& f, const std::vector<video_scene_start>& scenes,
                                           int jobs)
{
    const std::int64_t total = f.total;
    // At least about a second of output per part, and at most two parts per job. 1000 frames at 50
    // fps would make 20 parts; with 4 jobs they become 8. jobs must be at least 1.
    const std::int64_t parts = std::clamp<std::int64_t>(total / std::max(1, f.fps), 1, 2 * std::int64_t(jobs));
    // Each scene's first frame.
    std::vector<std::int64_t> starts;
    // The walk steps a copy, so the caller's position stays put.
    video_frames walk = f;
    std::size_t next = 0;
    while (video_frames_left(walk) && next < scenes.size()) {
        const std::int64_t at = video_frames_instant(walk);
        // The scenes must come in order of time. One starting between two frames counts from the
        // later frame, and several falling before the same frame give one entry.
        while (next < scenes.size() && scenes[next].ticks <= at) {
            if (starts.empty() || starts.back() != walk.done)
                starts.push_back(walk.done);
            ++next;
        }
        video_frames_step(walk);
    }
    std::vector<std::int64_t> cuts = {0};
    // A cut may move to a scene start up to a quarter of a part away. With 1000 frames in 8 parts
    // the reach is 31: the even cut at 125 moves to a scene at 110, but not to one at 80.
    const std::int64_t reach = total / parts / 4;
    for (std::int64_t i = 1; i < parts; ++i) {
        const std::int64_t even = i * total / parts;
        std::int64_t cut = even, best = reach + 1;
        for (const std::int64_t s : starts)
            if (std::llabs(s - even) < best && s > cuts.back() && s < total) {
                best = std::llabs(s - even);
                cut = s;
            }
        // Cuts that would not rise are dropped, so there may be fewer parts than planned but no
        // empty one between others. With no frames at all the result is 0, 0.
        if (cut > cuts.back() && cut < total)
            cuts.push_back(cut);
    }
    cuts.push_back(total);
    return cuts;
}

bool video_parts_encode(const video_parts_plan& plan, const video_encoding& e, const std::string& path,
                        const video_part_encoder& encode, const video_parts_teller& tell,
                        const volatile sig_atomic_t* stop, video_parts_result& result, std::string& error)
{
    const std::size_t parts = plan.cuts.size() - 1;
    parts_folder folder;
    if (!make_folder(folder, path, error))
        return false;
    const std::size_t shared_bytes = sizeof(video_part_progress) * parts;
    void* memory = ::mmap(nullptr, shared_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error = std::string("out of memory for the parts' reports: ") + std::strerror(errno);
        return false;
    }
    const std::vector<video_part> files = part_files(plan, folder.path);
    watch w{plan, files, static_cast<video_part_progress*>(memory), encode, ::getpid()};
    bool ok = true;
    while (ok && w.finished < parts) {
        if (!start_parts(w, stop, error)) {
            ok = false;
            break;
        }
        ok = reap_parts(w, error);
        if (stopped(stop)) {
            error = "interrupted";
            ok = false;
        }
        if (!ok)
            break;
        tell(frames_done(w.shared, parts), int(w.running.size()));
        if (w.finished < parts)
            sleep_ms(watch_ms);
    }
    stop_all(w.running, w.shared, parts);
    add_up(result, w.shared, parts);
    ::munmap(memory, shared_bytes);
    if (!ok)
        return false;
    tell(plan.cuts.back(), 0);
    return video_join_parts(e, files, plan.fps, folder.path + "/parts.txt", path, stop, error);
}
