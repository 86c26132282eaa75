// video_ffmpeg.cpp -- ffmpeg looked up on PATH, started between fork and exec bound to this process,
// waited for with an eye on the stop flag, killed with its process group.
#include "video_ffmpeg.h"
#include "video_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// How long a wait sleeps between looks at the stop flag.
constexpr int poll_ms = 20;

bool stopped(const volatile sig_atomic_t* stop) { return stop != nullptr && *stop != 0; }

void sleep_ms(int ms)
{
    timespec t{0, long(ms) * 1000000L};
    ::nanosleep(&t, nullptr);
}

int status_of(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// What ffmpeg wrote on its standard error, at most 64 kB.
void read_log(video_ffmpeg& f)
{
    if (f.log_fd < 0)
        return;
    char piece[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(f.log_fd, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || f.log.size() >= 64 * 1024)
            break;
        f.log.append(piece, std::size_t(n));
        at += n;
    }
    video_close_fd(f.log_fd);
}

// The descriptors the child is started with: its standard input, output and error, and the pipe that
// tells a failed exec's errno.
struct child_fds {
    int in, out, log, report;
};

// The child's side, between fork and exec: only what a signal handler may call.
[[noreturn]] void exec_child(const char* program, char* const* argv, const child_fds& fds, pid_t parent)
{
    // A process group of its own, so that a terminal's interruption reaches this program, which
    // ends ffmpeg itself; and killed with this process whatever way it ends.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    // SIGXFSZ too: ffmpeg that ignores it takes a file size limit's failed writes for done ones and
    // exits 0 with a file cut short.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGXFSZ})
        ::sigaction(s, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(fds.in, 0);
    ::dup2(fds.out, 1);
    ::dup2(fds.log, 2);
    ::execve(program, argv, environ);
    const int why = errno;
    [[maybe_unused]] const ssize_t told = ::write(fds.report, &why, sizeof why);
    ::_exit(127);
}

// Whether the child's exec failed, its errno in why: the report pipe closes unread at a good exec.
// Closes report_fd.
bool exec_failed(int report_fd, int& why)
{
    ssize_t n;
    while ((n = ::read(report_fd, &why, sizeof why)) < 0 && errno == EINTR) {
    }
    ::close(report_fd);
    return n == ssize_t(sizeof why);
}

}  // namespace

std::string video_ffmpeg_path()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return "";
    const std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is the working folder.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ffmpeg";
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

bool video_ffmpeg_found() { return !video_ffmpeg_path().empty(); }

bool video_ffmpeg_spawn(video_ffmpeg& f, const std::vector<std::string>& args, int in_fd, std::string& error)
{
    f = video_ffmpeg{};
    const std::string program = video_ffmpeg_path();
    if (program.empty()) {
        error = "ffmpeg is not on PATH (install Debian's ffmpeg package)";
        return false;
    }
    // Everything the child needs is made before the fork: between fork and exec it only calls what a
    // signal handler may.
    std::vector<std::string> all = {"ffmpeg"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    f.log_fd = ::memfd_create("ffmpeg-log", MFD_CLOEXEC);
    int report[2] = {-1, -1};   // the exec's errno, when it fails
    if (null_fd < 0 || f.log_fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        if (null_fd >= 0)
            ::close(null_fd);
        video_close_fd(f.log_fd);
        video_close_fd(report[0]);
        return false;
    }
    const child_fds fds{in_fd >= 0 ? in_fd : null_fd, null_fd, f.log_fd, report[1]};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        exec_child(program.c_str(), argv.data(), fds, parent);
    const int fork_errno = errno;
    ::close(null_fd);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        video_close_fd(f.log_fd);
        error = std::string("cannot start ffmpeg: ") + std::strerror(fork_errno);
        return false;
    }
    ::setpgid(pid, pid);
    f.pid = pid;
    int why = 0;
    if (exec_failed(report[0], why)) {
        video_ffmpeg_kill(f);
        video_close_fd(f.log_fd);
        error = "cannot start " + program + ": " + std::strerror(why);
        return false;
    }
    return true;
}

int video_ffmpeg_wait(video_ffmpeg& f, const volatile sig_atomic_t* stop)
{
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(f.pid, &status, WNOHANG);
        if (r == f.pid) {
            f.pid = -1;
            read_log(f);
            return status_of(status);
        }
        if (r < 0 && errno != EINTR) {
            f.pid = -1;
            read_log(f);
            return -1;
        }
        if (stopped(stop)) {
            video_ffmpeg_kill(f);
            return -1;
        }
        sleep_ms(poll_ms);
    }
}

void video_ffmpeg_kill(video_ffmpeg& f)
{
    if (f.pid > 0) {
        ::kill(-f.pid, SIGKILL);
        ::kill(f.pid, SIGKILL);
        while (::waitpid(f.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    f.pid = -1;
    read_log(f);
}

std::string video_ffmpeg_failure(const std::string& what, int status, const std::string& log)
{
    std::string text = what + " (exit status " + std::to_string(status) + ")";
    if (status == 128 + SIGXFSZ)
        text += ": its output reached the file size limit (ulimit -f): File too large";
    if (!log.empty())
        text += ":\n" + log;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
