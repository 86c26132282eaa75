// pc_recorder.cpp -- writes recordings: tagged, length-prefixed records; frames as changed rows, run-length
// coded. Every write is checked, the file takes its name only when complete, and the signals that end
// a run complete it before they end the process.
#include "pc_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

namespace {

constexpr std::size_t flush_at = 1 << 20;

// A pipe with no reader yet: how long the recorder waits for one before the run, and how often it looks.
constexpr auto reader_wait = std::chrono::seconds(10);
constexpr auto reader_poll = std::chrono::milliseconds(50);

// After a terminating signal, how long a pipe's reader may take to read what is left of the recording
// (at most a megabyte and a frame, a moment for a reader that reads): one that stopped reading cannot
// hold the stop up.
constexpr std::int64_t stop_grace_ns = 500000000;

// The recording that the terminating signals complete: every signal whose default action ends the
// process but the program's own faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP), after
// which its memory is not to be trusted. While the recorder changes its buffer or its file (busy), a
// signal only notes itself (pending) and wakes a write that waits for a pipe's reader (wake); the
// recorder acts on it when it is done.
pc_recorder* caught = nullptr;
volatile std::sig_atomic_t busy = 0;
volatile std::sig_atomic_t pending = 0;
volatile std::sig_atomic_t stop_signal = 0;         // the first terminating signal that came
std::atomic<std::int64_t> stop_deadline_ns{0};      // when a write stops waiting for a reader after it
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
volatile std::sig_atomic_t gave_up = 0;             // a write gave up on its reader after the signal
int wake[2] = {-1, -1};                             // a pipe the handler writes a byte to
constexpr int fixed_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT};
bool handled[NSIG];                                 // by signal number: caught here, default before
// Ignored while recording: the write they would end the process at fails instead, and is reported.
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};
bool ignored[std::size(ignored_signals)];
// Written as they are from the handler, which may not build strings.
std::string signal_failure, signal_cut_short;

// The terminating signals, the real-time ones (whose numbers are known only when running) included.
template <typename F>
void each_caught_signal(F f)
{
    for (int s : fixed_signals)
        f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        f(s);
}

std::int64_t monotonic_ns()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Waits until fd, which does not block, takes more: for as long as its reader takes until a
// terminating signal comes, then for what is left of the grace after it. 0 when it may be written,
// ETIMEDOUT when the reader took nothing more in time. Safe in a signal handler.
int wait_writable(int fd)
{
    for (;;) {
        int timeout = -1;
        if (stop_signal != 0) {
            const std::int64_t left = stop_deadline_ns.load() - monotonic_ns();
            if (left <= 0) {
                gave_up = 1;
                return ETIMEDOUT;
            }
            timeout = int((left + 999999) / 1000000);
        }
        pollfd watched[2] = {{fd, POLLOUT, 0}, {wake[0], POLLIN, 0}};
        const int n = ::poll(watched, wake[0] >= 0 ? 2 : 1, timeout);
        if (n > 0 && watched[0].revents != 0)
            return 0;   // room, or an error the next write reports
        if (n > 0 && (watched[1].revents & POLLIN) != 0) {
            char drained[16];
            while (::read(wake[0], drained, sizeof drained) > 0) {
            }
        }
    }
}

// Writes all of data; the error number of the failure, or 0. Safe in a signal handler.
int write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (const int error = wait_writable(fd); error != 0)
                return error;
            continue;
        }
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// Writes what is left, closes the file and gives it its name; a failed file written under a temporary
// name is removed. The error number of the first failure, or 0. Safe in a signal handler.
int complete_file(pc_recorder& r)
{
    int error = r.write_failed ? EIO : write_all(r.fd, r.bytes.data(), r.bytes.size());
    // A file system that writes late reports its failures at the close.
    if (::close(r.fd) != 0 && error == 0)
        error = errno;
    r.fd = -1;
    if (r.temporary.empty())
        return error;
    if (error == 0 && ::renameat(r.folder_fd, r.temporary.c_str(), r.folder_fd, r.name.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(r.folder_fd, r.temporary.c_str(), 0);
    ::close(r.folder_fd);
    r.folder_fd = -1;
    return error;
}

void end_by_signal(int signal)
{
    if (caught != nullptr) {
        pc_recorder& r = *caught;
        caught = nullptr;
        if (r.fd >= 0 && complete_file(r) != 0) {
            const std::string& told = gave_up ? signal_cut_short : signal_failure;
            (void)!::write(2, told.data(), told.size());
        }
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

void on_signal(int signal)
{
    const int saved = errno;
    if (stop_signal == 0) {
        stop_deadline_ns.store(monotonic_ns() + stop_grace_ns);
        stop_signal = signal;
    }
    if (busy) {
        pending = signal;
        if (wake[1] >= 0)
            (void)!::write(wake[1], "", 1);
    } else {
        end_by_signal(signal);
    }
    errno = saved;
}

// Marks the recorder busy for a signal while it lives; a signal that came meanwhile is acted on at its end.
struct busy_section {
    busy_section()
    {
        busy = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~busy_section()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        busy = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (pending != 0)
            end_by_signal(pending);
    }
    busy_section(const busy_section&) = delete;
    busy_section& operator=(const busy_section&) = delete;
};

void release_signals(const pc_recorder& r)
{
    if (caught != &r)
        return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    each_caught_signal([&standard](int s) {
        if (handled[s])
            ::sigaction(s, &standard, nullptr);
        handled[s] = false;
    });
    for (std::size_t i = 0; i < std::size(ignored_signals); ++i)
        if (ignored[i])
            ::sigaction(ignored_signals[i], &standard, nullptr);
    caught = nullptr;
}

// Opens a device, pipe or link for writing in place. A pipe with no reader yet gets one for some
// seconds: waiting in open() would hold the run before it starts for as long as nobody reads. The
// descriptor does not block: a write waits for the reader in wait_writable, which a signal ends.
int open_in_place(const std::string& path, std::string& why)
{
    const auto give_up = std::chrono::steady_clock::now() + reader_wait;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd >= 0)
            return fd;
        struct stat st {};
        if (errno != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
            why = std::strerror(errno);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            why = "no program opened the pipe to read it within " + std::to_string(reader_wait.count()) + " s";
            return -1;
        }
        std::this_thread::sleep_for(reader_poll);
    }
}

// Creates the temporary file beside the recording's name, in its folder (r.folder_fd, r.name): the
// name with a dot and six characters, its end cut off first where the folder takes no name that long.
// The file gets the permissions a new file would. The error number of the failure, or 0.
int create_temporary(pc_recorder& r)
{
    constexpr std::size_t suffix = 7;
    const long longest = ::fpathconf(r.folder_fd, _PC_NAME_MAX);
    const std::size_t room = longest > long(suffix) ? std::size_t(longest) - suffix : 255 - suffix;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Only a name no file has is taken (O_EXCL), so the letters need not be hard to guess.
    std::minstd_rand pick(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          std::uint32_t(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = r.name.substr(0, room) + ".";
        for (std::size_t i = 1; i < suffix; ++i)
            temporary += letters[pick() % (sizeof letters - 1)];
        r.fd = ::openat(r.folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (r.fd >= 0) {
            r.temporary = temporary;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Writes a regular file under a temporary name in its folder, reached through a descriptor so that
// the temporary name is no longer a path than the recording's own. False with the reason in why.
bool open_temporary(pc_recorder& r, std::string& why)
{
    const std::size_t slash = r.path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : r.path.substr(0, slash);
    r.name = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
    int error = r.name.empty() || r.name == "." || r.name == ".." ? EISDIR : 0;
    if (error == 0) {
        r.folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        error = r.folder_fd < 0 ? errno : create_temporary(r);
    }
    if (error == 0)
        return true;
    if (r.folder_fd >= 0)
        ::close(r.folder_fd);
    r.folder_fd = -1;
    why = std::strerror(error);
    return false;
}

void put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    put32(out, std::uint32_t(v));
    put32(out, std::uint32_t(v >> 32));
}
void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Ends the recording early: what was recorded stays, later records are dropped.
void stop_early(pc_recorder& r, const std::string& why)
{
    r.stopped = true;
    r.error = "the recording " + (r.in_memory ? "" : r.path + " ") + why;
}

void fail_write(pc_recorder& r, int error)
{
    r.stopped = true;
    r.write_failed = true;
    r.bytes.clear();
    r.error = "cannot write the recording " + r.path + ": " + std::strerror(error) +
              (r.temporary.empty() ? "; it is cut short" : "; nothing of it was kept");
}

void flush(pc_recorder& r, bool all)
{
    if (r.fd < 0 || r.write_failed || (!all && r.bytes.size() < flush_at))
        return;
    if (const int error = write_all(r.fd, r.bytes.data(), r.bytes.size()); error != 0) {
        fail_write(r, error);
        return;
    }
    r.bytes.clear();
}

// Whether a record dated t is taken; its date becomes the last one recorded when it is later, so that
// no record is dated before the one before it (a retrace end scanned out after a late write).
bool takes(pc_recorder& r, std::uint64_t& t)
{
    if (!r.active || r.stopped)
        return false;
    t = std::max(t, r.last_ns);
    if (t >= pc_recording_longest_ns) {
        stop_early(r, "ends at 1099.5 s, the longest a recording holds; what came later is not in it");
        return false;
    }
    r.last_ns = t;
    return true;
}

// Opens a record; the returned place receives the payload's length when the record is closed.
std::size_t open_record(pc_recorder& r, std::uint8_t kind)
{
    put8(r.bytes, kind);
    const std::size_t at = r.bytes.size();
    put32(r.bytes, 0);
    return at;
}

// Closes a record; false when it would take the recording past its largest size (the record is dropped).
bool close_record(pc_recorder& r, std::size_t at)
{
    const std::size_t length = r.bytes.size() - at - 4;
    if (r.size + pc_record_header_length + length > pc_recording_largest) {
        r.bytes.resize(at - 1);
        stop_early(r, "ends at 2 GiB, the largest a recording holds; what came later is not in it");
        return false;
    }
    patch32(r.bytes, at, std::uint32_t(length));
    r.size += pc_record_header_length + length;
    flush(r, false);
    return true;
}

// Runs of up to 255 equal bytes as (count, value) pairs.
void put_runs(std::vector<std::uint8_t>& out, const std::uint8_t* row, std::uint32_t length)
{
    std::uint32_t i = 0;
    while (i < length) {
        std::uint32_t n = 1;
        while (i + n < length && n < 255 && row[i + n] == row[i])
            ++n;
        out.push_back(std::uint8_t(n));
        out.push_back(row[i]);
        i += n;
    }
}

}  // namespace

bool pc_recorder_start(pc_recorder& r, const std::string& path, bool in_memory)
{
    pc_recorder_stop(r);
    r = pc_recorder{};
    r.path = path;
    if (!in_memory) {
        struct stat st {};
        std::string why;
        // Devices, pipes and links are written in place: a name cannot be given to them afterwards.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            r.fd = open_in_place(path, why);
        else
            open_temporary(r, why);
        if (r.fd < 0) {
            r.error = "cannot create the recording " + path + ": " + why;
            return false;
        }
    }
    r.in_memory = in_memory;
    r.active = true;
    r.bytes.insert(r.bytes.end(), pc_recording_magic, pc_recording_magic + sizeof pc_recording_magic);
    r.size = r.bytes.size();
    return true;
}

bool pc_recorder_stop(pc_recorder& r)
{
    if (!r.active)
        return true;
    busy_section section;
    if (r.fd >= 0) {
        const int error = complete_file(r);
        if (error != 0 && !r.write_failed)
            fail_write(r, error);
        r.bytes.clear();
    }
    r.active = false;
    release_signals(r);
    return r.error.empty();
}

void pc_recorder_catch_signals(pc_recorder& r)
{
    if (!r.active || r.fd < 0)
        return;
    busy_section section;
    if (caught != nullptr)
        release_signals(*caught);
    signal_failure = "tribute-pc: the recording " + r.path + " could not be completed\n";
    signal_cut_short = "tribute-pc: the recording " + r.path + " is cut short: its reader did not take the rest within " +
                       std::to_string(stop_grace_ns / 1000000) + " ms of the signal\n";
    if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        wake[0] = wake[1] = -1;
    struct sigaction handler {};
    handler.sa_handler = on_signal;
    sigemptyset(&handler.sa_mask);
    each_caught_signal([&handler](int s) { sigaddset(&handler.sa_mask, s); });
    // Only a signal left to its default: one ignored stays so, and one another part of the process
    // handles (a profiler's SIGPROF) stays its.
    each_caught_signal([&handler](int s) {
        struct sigaction before {};
        handled[s] = ::sigaction(s, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
                     before.sa_handler == SIG_DFL;
        if (handled[s])
            ::sigaction(s, &handler, nullptr);
    });
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (std::size_t i = 0; i < std::size(ignored_signals); ++i) {
        struct sigaction before {};
        ::sigaction(ignored_signals[i], nullptr, &before);
        ignored[i] = before.sa_handler == SIG_DFL;
        if (ignored[i])
            ::sigaction(ignored_signals[i], &ignore, nullptr);
    }
    caught = &r;
}

void pc_record_mode_change(pc_recorder& r, const pc_mode_record& m)
{
    busy_section section;
    std::uint64_t t = m.time_ns;
    if (!takes(r, t))
        return;
    if (m.graphics && std::uint64_t(m.row_bytes) * m.height > pc_recording_largest_frame) {
        stop_early(r, "ends at a mode of " + std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
                          std::to_string(m.bpp) + " bits: a recording holds frames of 16 MiB at most");
        return;
    }
    const std::size_t at = open_record(r, pc_record_mode);
    put64(r.bytes, t);
    put8(r.bytes, m.graphics ? 1 : 0);
    put8(r.bytes, m.bpp);
    put16(r.bytes, m.width);
    put16(r.bytes, m.height);
    put32(r.bytes, m.row_bytes);
    put32(r.bytes, m.refresh_mhz);
    put16(r.bytes, m.vbe_mode);
    put8(r.bytes, m.bios_mode);
    if (close_record(r, at))
        ++r.modes;
}

void pc_record_dac_write(pc_recorder& r, std::uint64_t time_ns, std::uint8_t index, const std::array<std::uint8_t, 3>& rgb)
{
    busy_section section;
    if (!takes(r, time_ns))
        return;
    const std::size_t at = open_record(r, pc_record_dac);
    put64(r.bytes, time_ns);
    put8(r.bytes, index);
    for (std::uint8_t c : rgb)
        put8(r.bytes, c);
    if (close_record(r, at))
        ++r.dac_writes;
}

void pc_record_bios_wait(pc_recorder& r, std::uint64_t time_ns, std::uint32_t microseconds)
{
    busy_section section;
    if (!takes(r, time_ns))
        return;
    const std::size_t at = open_record(r, pc_record_wait);
    put64(r.bytes, time_ns);
    put32(r.bytes, microseconds);
    if (close_record(r, at))
        ++r.waits;
}

void pc_record_frame(pc_recorder& r, std::uint64_t time_ns, std::uint32_t sequence, std::uint64_t changed_ns,
                     std::uint32_t row_bytes,
                     std::uint16_t height, const std::uint8_t* frame, const std::uint8_t* previous,
                     const pc_dac_table* palette)
{
    busy_section section;
    if (!takes(r, time_ns))
        return;
    const std::size_t at = open_record(r, pc_record_scanout);
    put64(r.bytes, time_ns);
    put32(r.bytes, sequence);
    put64(r.bytes, std::min(changed_ns, time_ns));
    put8(r.bytes, palette != nullptr ? pc_scanout_palette : 0);
    if (palette != nullptr)
        for (const auto& entry : *palette)
            for (std::uint8_t c : entry)
                put8(r.bytes, c);
    for (std::uint16_t y = 0; y < height; ++y) {
        const std::uint8_t* row = frame + std::size_t(y) * row_bytes;
        if (previous != nullptr && std::memcmp(row, previous + std::size_t(y) * row_bytes, row_bytes) == 0)
            continue;
        put16(r.bytes, y);
        const std::size_t length_at = r.bytes.size();
        put32(r.bytes, 0);
        put_runs(r.bytes, row, row_bytes);
        patch32(r.bytes, length_at, std::uint32_t(r.bytes.size() - length_at - 4));
    }
    put16(r.bytes, pc_scanout_rows_end);
    if (close_record(r, at))
        ++r.scanouts;
}
