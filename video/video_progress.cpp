// video_progress.cpp -- progress bar and the texts of the summary.
#include "video_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Draws a one-line bar on standard error and formats durations and sizes as text. The caller's
// video_progress holds all the state: the start call fills it in, and until then updates draw
// nothing, since terminal defaults to false. An update limits its own rate, measures the terminal
// and has video_progress_line build the text, which depends on its arguments alone.
constexpr int bar_width = 30;

}  // namespace

void video_progress_start(video_progress& p, std::int64_t total)
{
    p = video_progress{};
    p.terminal = ::isatty(2) != 0;
    p.total = total;
    // A steady clock, so that setting the system's time does not disturb elapsed times.
    p.start = std::chrono::steady_clock::now();
}

double video_progress_seconds(const video_progress& p)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
}

std::string video_clock_text(double seconds)
{
    // Rounded to the nearest second before it is split, so 59.6 gives "1:00"; a negative time
    // counts as 0.
    const long s = seconds < 0 ? 0 : long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string video_size_text(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%.0f kB", double(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
}

std::string video_progress_line(std::int64_t done, std::int64_t total, double elapsed, const char* scene, int columns)
{
    const double fraction = total > 0 ? double(done) / double(total) : 1.0;
    // Assumes the average pace so far: 100 of 400 frames in 10 s leave 300 at 0.1 s, "0:30".
    const std::string left = done > 0 ? video_clock_text(elapsed / double(done) * double(total - done)) : "?";
    char counts[128];
    std::snprintf(counts, sizeof counts, "%lld/%lld frames  %s elapsed  %s left", static_cast<long long>(done),
                  static_cast<long long>(total), video_clock_text(elapsed).c_str(), left.c_str());
    // The last column stays empty: a line that reaches it wraps on some terminals.
    const std::size_t room = columns > 1 ? std::size_t(columns - 1) : 0;
    std::string line = counts;
    // The scene goes when it does not fit; the bar shrinks to what is left, and goes below ten marks.
    if (scene != nullptr && *scene != '\0' && line.size() + 2 + std::strlen(scene) <= room)
        line += std::string("  ") + scene;
    // Three characters go to the brackets and the space after them; compared before subtracting,
    // as the sizes are unsigned.
    const std::size_t bar_room = room > line.size() + 3 ? room - line.size() - 3 : 0;
    const std::size_t bar = bar_room < std::size_t(bar_width) ? bar_room : std::size_t(bar_width);
    if (bar >= 10) {
        // Rounded down, so that the last mark waits for the last frame; relies on done lying
        // between 0 and total.
        const std::size_t filled = std::size_t(fraction * double(bar));
        std::string drawn(bar + 3, ' ');
        drawn.front() = '[';
        drawn.replace(1, bar, std::string(filled, '#') + std::string(bar - filled, '-'));
        drawn[bar + 1] = ']';
        line.insert(0, drawn);
    }
    // Reached when the counts alone are too wide.
    if (line.size() > room)
        line.resize(room);
    return line;
}

void video_progress_update(video_progress& p, std::int64_t done, const char* scene)
{
    if (!p.terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw and the finished bar are exempt from the limit, so the final state is shown.
    if (p.drawn && done < p.total && now - p.last_drawn < std::chrono::milliseconds(100))
        return;
    p.last_drawn = now;
    p.drawn = true;
    // Asked at every redraw, so that a resized terminal is followed at once.
    winsize size{};
    const int columns = ::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? int(size.ws_col) : 80;
    const std::string line = video_progress_line(done, p.total, video_progress_seconds(p), scene, columns);
    // Erases to the line's end, or a shorter line would leave the old one's tail.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

void video_progress_clear(video_progress& p)
{
    if (p.terminal && p.drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    // Lets the next update draw at once.
    p.drawn = false;
}
