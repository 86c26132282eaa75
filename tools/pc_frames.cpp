// pc_frames.cpp -- turns a tribute-pc recording into a summary, PNG files of its scanouts, or raw RGB
// frames at a fixed rate for a video encoder.
//   pc_frames RECORDING summary              records, scanouts and waits, one line per scanout
//   pc_frames RECORDING png DIR [FIRST [LAST]] DIR/scanout_NNNNNN.png for scanouts FIRST to LAST
//   pc_frames RECORDING size                 WIDTHxHEIGHT of the raw frames below
//   pc_frames RECORDING raw FPS [--unbounded]
//                                            rgb24 frames on stdout, FPS (1 to 1000) per second of recorded
//                                            time; refused when the recording's records do not account for
//                                            its length (raw_covered_ns each) or the frames' bytes are far
//                                            more than its own (raw_bound), unless --unbounded
// Exit status 1 when the recording cannot be read or is damaged ("damaged recording: ..."), an output
// cannot be written or memory runs out, 2 for a command it does not understand. The summary prints the
// records before the damage; the other commands read the whole recording first and write nothing from a
// damaged one. The recording is read a record at a time, never held whole.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pc_replay.h"
#include "png_write.h"

namespace {

// The longest stretch of recorded time one scanout, mode change or BIOS wait accounts for in raw frames.
// The demo shows no picture longer than about 3 s, and a whole run holds some 4,600 such records for its
// 87 s, so only a recording made to claim a length (its times reach the format's 1099.5 s limit with
// a few records) is refused, before it turns a few bytes into terabytes of frames.
constexpr std::uint64_t raw_covered_ns = 10000000000;

// The frame rates raw takes: those tribute-video takes.
constexpr double raw_fewest_fps = 1, raw_most_fps = 1000;

// The most raw frame bytes a recording is taken to justify: raw_bytes_per_byte for each of its own bytes,
// and never less than raw_least_bound. The demo's whole run (6.6 MB) gives 8.8 GB at 70 fps and 125 GB
// at 1000 fps, under a third of the 429 GB its size allows; a still picture of 800 x 600 held for the 10 s
// its one scanout accounts for gives 1 GB at 70 fps. A file of a few kilobytes whose one large mode is
// held for many seconds at a high rate is refused before it writes terabytes.
constexpr std::uint64_t raw_bytes_per_byte = 65536;
constexpr std::uint64_t raw_least_bound = std::uint64_t(8) << 30;

int usage(const std::string& why = {})
{
    if (!why.empty())
        std::fprintf(stderr, "pc_frames: %s\n", why.c_str());
    std::fprintf(stderr, "usage: pc_frames RECORDING summary | png DIR [FIRST [LAST]] | size | raw FPS [--unbounded]\n");
    return 2;
}

// Memory that runs short ends the program with its message, never with an uncaught exception; what the
// commands write is renamed into place only when whole, so nothing is left half written.
void on_out_of_memory()
{
    static const char text[] = "pc_frames: out of memory\n";
    [[maybe_unused]] const ssize_t told = ::write(2, text, sizeof text - 1);
    ::_exit(1);
}

// A byte count as people read it: 54.9 TB, 8.6 GB, 120 kB.
std::string bytes_text(double bytes)
{
    const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    while (bytes >= 1000 && unit < 5) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// A scanout number: decimal digits only, within 32 bits.
bool scanout_number(const char* text, std::uint32_t& n)
{
    std::uint64_t v = 0;
    if (*text == '\0')
        return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + std::uint64_t(*c - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    n = std::uint32_t(v);
    return true;
}

bool open_recording(const std::string& path, pc_replay& p)
{
    std::string error;
    if (!pc_replay_open(p, path, error)) {
        std::fprintf(stderr, "pc_frames: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Reads every record, calling visit after each; false with the message when the data is damaged.
template <typename F> bool each_record(pc_replay& p, F visit)
{
    std::string error;
    int r;
    while ((r = pc_replay_next(p, error)) == 1)
        visit();
    if (r < 0)
        std::fprintf(stderr, "pc_frames: damaged recording: %s\n", error.c_str());
    return r == 0;
}

// Reads a copy of the replay to its end: false when the recording is damaged anywhere.
bool whole(pc_replay p)
{
    return each_record(p, [] {});
}

// Whether all that was printed reached standard output; false with a message when not.
bool output_written()
{
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (failed)
        std::fprintf(stderr, "pc_frames: cannot write standard output: %s\n", std::strerror(errno));
    return !failed;
}

int summary(pc_replay& p)
{
    std::uint64_t dac = 0, waits = 0, wait_us = 0, scanouts = 0, modes = 0;
    const bool ok = each_record(p, [&] {
        switch (p.kind) {
        case pc_record_mode:
            ++modes;
            std::printf("%12.3f ms  mode %s %ux%u x %u bits, %.3f Hz\n", double(p.time_ns) / 1e6,
                        p.mode.graphics ? "graphics" : "text", p.mode.width, p.mode.height, p.mode.bpp,
                        p.mode.refresh_mhz / 1000.0);
            break;
        case pc_record_dac:
            ++dac;
            break;
        case pc_record_wait:
            ++waits;
            wait_us += p.wait_us;
            break;
        case pc_record_scanout:
            ++scanouts;
            std::printf("%12.3f ms  scanout %u: %u rows changed%s\n", double(p.time_ns) / 1e6, p.sequence,
                        p.rows_changed, p.palette_changed ? ", palette" : "");
            break;
        default:
            break;
        }
    });
    std::printf("%llu mode records, %llu DAC writes, %llu BIOS waits (%.3f s), %llu changed scanouts, ends at %.3f s\n",
                (unsigned long long)modes, (unsigned long long)dac, (unsigned long long)waits, double(wait_us) / 1e6,
                (unsigned long long)scanouts, double(p.time_ns) / 1e9);
    const bool written = output_written();
    return ok && written ? 0 : 1;
}

int pngs(pc_replay& p, const std::string& path, const std::string& dir, std::uint32_t first, std::uint32_t last)
{
    if (!whole(p))
        return 1;
    int written = 0, chosen = 0;
    bool failed = false;
    each_record(p, [&] {
        if (p.kind != pc_record_scanout || p.sequence < first || p.sequence > last || failed)
            return;
        ++chosen;
        char name[32];
        std::snprintf(name, sizeof name, "/scanout_%06u.png", p.sequence);
        if (!png_write_rgb(dir + name, p.mode.width, p.mode.height, pc_replay_rgb(p))) {
            std::fprintf(stderr, "pc_frames: cannot write %s%s: %s\n", dir.c_str(), name, std::strerror(errno));
            failed = true;
            return;
        }
        ++written;
    });
    std::fprintf(stderr, "pc_frames: %d PNG files in %s\n", written, dir.c_str());
    if (chosen == 0) {
        std::fprintf(stderr, "pc_frames: %s holds no scanout numbered %u to %u\n", path.c_str(), first, last);
        return 1;
    }
    return failed ? 1 : 0;
}

// What size and raw need to know before their first byte, from one reading of the whole recording.
struct survey {
    bool whole = false;                     // no damage anywhere
    int width = 640, height = 400;          // the first graphics mode's: every raw frame has it
    std::uint64_t records = 0;              // scanouts, mode changes and BIOS waits
    std::uint64_t end_ns = 0;               // the last record's time
};

survey survey_of(pc_replay p)
{
    survey v;
    bool found = false;
    v.whole = each_record(p, [&] {
        if (!found && p.kind == pc_record_mode && p.mode.graphics) {
            v.width = p.mode.width;
            v.height = p.mode.height;
            found = true;
        }
        if (p.kind == pc_record_scanout || p.kind == pc_record_mode || p.kind == pc_record_wait)
            ++v.records;
    });
    v.end_ns = p.time_ns;
    return v;
}

int size(pc_replay& p)
{
    const survey v = survey_of(p);
    if (!v.whole)
        return 1;
    std::printf("%dx%d\n", v.width, v.height);
    return output_written() ? 0 : 1;
}

// Whether the recording's scanouts, mode changes and waits account for the time it lasts; false with
// the reason when not.
bool length_covered(const survey& v, const std::string& path)
{
    if (v.end_ns <= v.records * raw_covered_ns)
        return true;
    std::fprintf(stderr,
                 "pc_frames: %s lasts %.3f s, more than its %llu scanouts, mode changes and BIOS waits account "
                 "for (%llu s each, %llu s in all); no frames written\n",
                 path.c_str(), double(v.end_ns) / 1e9, (unsigned long long)v.records,
                 (unsigned long long)(raw_covered_ns / 1000000000), (unsigned long long)(v.records * raw_covered_ns / 1000000000));
    return false;
}

// The number of frames raw writes at fps for a recording that ends at end_ns: those whose instant is
// before a frame's length after the end.
std::uint64_t raw_frames(double fps, std::uint64_t end_ns)
{
    const double last = double(end_ns + std::uint64_t(1e9 / fps));
    std::uint64_t frames = std::uint64_t(last * fps / 1e9);
    while (frames > 0 && double(frames - 1) * 1e9 / fps >= last)
        --frames;
    while (double(frames) * 1e9 / fps < last)
        ++frames;
    return frames;
}

// Whether the raw frames asked for are within what a recording of file_bytes justifies; false with the
// figures when not.
bool output_justified(const survey& v, std::uint64_t file_bytes, const std::string& path, double fps)
{
    const std::uint64_t frames = raw_frames(fps, v.end_ns);
    const double bytes = double(frames) * double(v.width) * double(v.height) * 3;
    const std::uint64_t bound = std::max(raw_least_bound, file_bytes * raw_bytes_per_byte);
    if (bytes <= double(bound))
        return true;
    std::fprintf(stderr,
                 "pc_frames: %s would make %llu frames of %d x %d at %g fps, %s of raw frames, far more than its %llu "
                 "bytes justify (at most %s: %llu bytes of frames for each of its bytes, and never less than %s); "
                 "no frames written (raw %g --unbounded writes them all the same)\n",
                 path.c_str(), (unsigned long long)frames, v.width, v.height, fps, bytes_text(bytes).c_str(),
                 (unsigned long long)file_bytes, bytes_text(double(bound)).c_str(), (unsigned long long)raw_bytes_per_byte,
                 bytes_text(double(raw_least_bound)).c_str(), fps);
    return false;
}

int raw(pc_replay& p, const std::string& path, double fps, bool unbounded)
{
    const survey v = survey_of(p);
    if (!v.whole)
        return 1;
    if (!unbounded && (!length_covered(v, path) || !output_justified(v, p.size, path, fps)))
        return 1;
    const int width = v.width, height = v.height;
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 3, 0);
    std::uint64_t frame = 0;
    bool failed = false;
    auto emit_until = [&](std::uint64_t t_ns) {
        while (!failed && double(frame) * 1e9 / fps < double(t_ns)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
                std::fprintf(stderr, "pc_frames: cannot write standard output: %s\n", std::strerror(errno));
                failed = true;
            }
            ++frame;
        }
    };
    each_record(p, [&] {
        if (p.kind != pc_record_scanout && p.kind != pc_record_mode)
            return;
        emit_until(p.time_ns);
        if (p.kind == pc_record_scanout && p.mode.width == width && p.mode.height == height)
            out = pc_replay_rgb(p);
        else
            std::fill(out.begin(), out.end(), 0);
    });
    emit_until(p.time_ns + std::uint64_t(1e9 / fps));
    if (failed)
        return 1;
    return output_written() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(on_out_of_memory);
    // A file size limit (ulimit -f) fails a write as a full disk does, with its message, rather than
    // ending the program with a part of a file written.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that goes (`pc_frames run.tpr raw 70 | head -c 100`) fails the write as a closed output
    // does, with its message and status 1, rather than ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 3)
        return usage();
    const std::string what = argv[2];
    std::uint32_t first = 0, last = 0xFFFFFFFFu;
    double fps = 0;
    bool unbounded = false;
    if (what == "png") {
        if (argc < 4 || argc > 6)
            return usage();
        if ((argc >= 5 && !scanout_number(argv[4], first)) || (argc >= 6 && !scanout_number(argv[5], last)))
            return usage("FIRST and LAST are scanout numbers (0 to 4294967295)");
        if (first > last)
            return usage("FIRST " + std::to_string(first) + " is above LAST " + std::to_string(last));
    } else if (what == "raw") {
        if (argc == 5 && std::strcmp(argv[4], "--unbounded") == 0)
            unbounded = true;
        else if (argc != 4)
            return usage();
        char* end = nullptr;
        fps = std::strtod(argv[3], &end);
        if (end == argv[3] || *end != '\0' || !(fps >= raw_fewest_fps && fps <= raw_most_fps))
            return usage("FPS is a number of frames a second from 1 to 1000");
    } else if ((what != "summary" && what != "size") || argc != 3) {
        return usage();
    }
    pc_replay p;
    if (!open_recording(argv[1], p))
        return 1;
    if (what == "summary")
        return summary(p);
    if (what == "png")
        return pngs(p, argv[1], argv[3], first, last);
    if (what == "size")
        return size(p);
    return raw(p, argv[1], fps, unbounded);
}
