// video_pc.cpp -- tribute-dos's demo on the simulated PC: tribute-pc run headless in virtual time, its
// recording read back record by record and laid on the reference timeline.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc_replay.h"
#include "vid_colour.h"
#include "vid_timeline.h"
#include "video_sources.h"

extern char** environ;

namespace {

// The most of tribute-pc's recording held: the demo's whole run records 6.6 MB, so a recording that
// grows past 40 times that is not the demo's, and is stopped rather than held until memory runs out.
constexpr std::size_t recording_most = 256u << 20;

// The mode the demo sets: every other mode (text before and after) shows black.
bool is_demo_mode(const pc_mode_record& m) { return m.graphics && m.bpp == 8 && m.width == 800 && m.height == 600; }

// The recording laid on the reference timeline: both count from the set of the demo's mode, and the
// simulated PC's 800 x 600 mode retraces at the timeline's 70 Hz, so a recorded time maps straight on.
struct laying {
    bool found = false;        // the demo's mode and its first scanout were seen
    std::uint64_t mode_ns = 0; // when the demo's mode was set
    std::uint64_t end_ns = 0;  // when the demo's mode was left (or the recording ends)
};

// The first tick at or after recorded time t: what happens at t is shown by every frame whose instant
// is not before it, and by none before, to the tick.
std::int64_t ticks_of(const laying& l, std::uint64_t t)
{
    const std::int64_t scaled = std::int64_t(t - l.mode_ns) * vid_ticks_per_second;
    constexpr std::int64_t ns_per_s = 1000000000;
    return (scaled + ns_per_s - 1) / ns_per_s;
}

bool lay(const std::vector<std::uint8_t>& recording, laying& l, std::string& error)
{
    pc_replay p;
    if (!pc_replay_start(p, recording, error))
        return false;
    bool in_mode = false, left = false;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.kind == pc_record_mode) {
            if (in_mode && !is_demo_mode(p.mode)) {
                l.end_ns = p.time_ns;
                left = true;
                break;
            }
            const bool was_in_mode = in_mode;
            in_mode = is_demo_mode(p.mode);
            if (in_mode && p.mode.refresh_mhz != vid_retrace_hz * 1000) {
                error = "the simulated PC's 800 x 600 mode does not refresh at 70 Hz";
                return false;
            }
            if (in_mode && !was_in_mode && !l.found)
                l.mode_ns = p.time_ns;
        } else if (p.kind == pc_record_scanout && in_mode) {
            l.found = true;
        }
    }
    if (r < 0) {
        error = "damaged recording: " + error;
        return false;
    }
    if (!l.found) {
        error = "the recording shows no 800 x 600 x 8 frame";
        return false;
    }
    if (!left)
        l.end_ns = p.time_ns;
    return true;
}

// The machine's own settings, whatever this program was given: default profile, virtual clock, no
// monitor window, the recording into descriptor 3.
std::vector<std::string> machine_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TRIBUTE_PC_", 11) != 0)
            env.push_back(*e);
    env.insert(env.end(), {"TRIBUTE_PC_CLOCK=virtual", "TRIBUTE_PC_MONITOR=none", "TRIBUTE_PC_RECORD=/dev/fd/3"});
    return env;
}

// Reads the recording from fd until tribute-pc (pid) closes it; when stop is set meanwhile or the
// recording grows past recording_most, kills it there. False when it grew too large.
bool read_recording(int fd, pid_t pid, std::vector<std::uint8_t>& recording, const volatile sig_atomic_t* stop)
{
    recording.clear();
    std::uint8_t piece[1 << 16];
    for (;;) {
        // The machine writes all the while, so a read returns often enough to see a stop at once.
        if (stop != nullptr && *stop != 0) {
            ::kill(pid, SIGKILL);
            return true;
        }
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (recording.size() + std::size_t(n) > recording_most) {
            ::kill(pid, SIGKILL);
            return false;
        }
        recording.insert(recording.end(), piece, piece + n);
    }
}

// How a process that did not exit 0 ended: "exit status N" or "signal N".
std::string ending_text(int status)
{
    return WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

bool video_pc_record(const std::string& pc_path, std::vector<std::uint8_t>& recording, std::string& error,
                     const volatile sig_atomic_t* stop)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> env = machine_environment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = pc_path;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, pc_path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        error = "cannot start " + pc_path + ": " + std::strerror(started);
        return false;
    }
    const bool too_large = !read_recording(fds[0], pid, recording, stop);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stop != nullptr && *stop != 0) {
        error = "interrupted";
        return false;
    }
    if (too_large) {
        recording.clear();
        recording.shrink_to_fit();
        error = pc_path + "'s recording grew past " + std::to_string(recording_most >> 20) +
                " MiB, 40 times what the demo's run records: it was stopped";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = pc_path + " did not finish the demo (" + ending_text(status) + ")";
        return false;
    }
    return true;
}

bool video_pc_length(const std::vector<std::uint8_t>& recording, std::int64_t& length, std::string& error)
{
    laying l;
    if (!lay(recording, l, error))
        return false;
    length = ticks_of(l, l.end_ns);
    return true;
}

bool video_pc_replay(const std::vector<std::uint8_t>& recording, const video_sink& sink, std::string& error)
{
    laying l;
    if (!lay(recording, l, error))
        return false;
    pc_replay p;
    if (!pc_replay_start(p, recording, error))
        return false;
    bool in_mode = false;
    int r;
    while ((r = pc_replay_next(p, error)) == 1) {
        if (p.kind == pc_record_mode) {
            if (in_mode && !is_demo_mode(p.mode))
                break;
            in_mode = is_demo_mode(p.mode);
            continue;
        }
        if (!in_mode)
            continue;
        const std::int64_t ticks = ticks_of(l, p.time_ns);
        // Each DAC write at its own time; a scanout shows its pixels and the DAC as it then stood,
        // which holds the mode's default palette for the entries no write has reached.
        if (p.kind == pc_record_dac)
            sink.colour(ticks, p.index, {vid_dac_to_8bit(p.rgb[0]), vid_dac_to_8bit(p.rgb[1]), vid_dac_to_8bit(p.rgb[2])});
        if (p.kind != pc_record_scanout)
            continue;
        for (int i = 0; i < 256; ++i) {
            const auto& e = p.palette[std::size_t(i)];
            sink.colour(ticks, std::uint8_t(i), {vid_dac_to_8bit(e[0]), vid_dac_to_8bit(e[1]), vid_dac_to_8bit(e[2])});
        }
        sink.frame(ticks, p.frame.data(), p.mode.row_bytes);
    }
    if (r < 0) {
        error = "damaged recording: " + error;
        return false;
    }
    return true;
}
