// video_progress.cpp -- progress bar and the texts of the summary.
#include "video_progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int bar_width = 30;

}  // namespace

void video_progress_start(video_progress& p, std::int64_t total)
{
    p = video_progress{};
    p.terminal = ::isatty(2) != 0;
    p.total = total;
    p.start = std::chrono::steady_clock::now();
}

double video_progress_seconds(const video_progress& p)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
}

std::string video_clock_text(double seconds)
{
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

void video_progress_update(video_progress& p, std::int64_t done, const char* scene)
{
    if (!p.terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (p.drawn && done < p.total && now - p.last_drawn < std::chrono::milliseconds(100))
        return;
    p.last_drawn = now;
    p.drawn = true;
    const double elapsed = video_progress_seconds(p);
    const double fraction = p.total > 0 ? double(done) / double(p.total) : 1.0;
    char bar[bar_width + 1];
    const int filled = int(fraction * bar_width);
    for (int i = 0; i < bar_width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[bar_width] = '\0';
    const std::string left = done > 0 ? video_clock_text(elapsed / double(done) * double(p.total - done)) : "?";
    std::fprintf(stderr, "\r[%s] %lld/%lld frames  %s elapsed  %s left  %-16s", bar, static_cast<long long>(done),
                 static_cast<long long>(p.total), video_clock_text(elapsed).c_str(), left.c_str(), scene);
    std::fflush(stderr);
}

void video_progress_clear(video_progress& p)
{
    if (p.terminal && p.drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    p.drawn = false;
}
