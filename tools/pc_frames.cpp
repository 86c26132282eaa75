// pc_frames.cpp -- turns a tribute-pc recording into a summary, PNG files of its scanouts, or raw RGB
// frames at a fixed rate for a video encoder.
//   pc_frames RECORDING summary              records, scanouts and waits, one line per scanout
//   pc_frames RECORDING png DIR [FIRST [LAST]] DIR/scanout_NNNNNN.png for scanouts FIRST to LAST
//   pc_frames RECORDING size                 WIDTHxHEIGHT of the raw frames below
//   pc_frames RECORDING raw FPS              rgb24 frames on stdout, FPS (1 to 1000) per second of recorded
//                                            time; refused when the recording's records do not account for
//                                            its length (raw_covered_ns each)
// Exit status 1 when the recording cannot be read or is damaged ("damaged recording: ...") or an output
// cannot be written, 2 for a command it does not understand. The summary prints the records before the
// damage; the other commands read the whole recording first and write nothing from a damaged one.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

int usage(const std::string& why = {})
{
    if (!why.empty())
        std::fprintf(stderr, "pc_frames: %s\n", why.c_str());
    std::fprintf(stderr, "usage: pc_frames RECORDING summary | png DIR [FIRST [LAST]] | size | raw FPS\n");
    return 2;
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

bool open_recording(const std::string& path, std::vector<std::uint8_t>& bytes, pc_replay& p)
{
    std::string error;
    if (!pc_read_recording(path, bytes, error) || !pc_replay_start(p, bytes, error)) {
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

// The size of the first graphics mode: every raw frame has it, text modes show black.
void raw_size(pc_replay p, int& width, int& height)
{
    width = 640;
    height = 400;
    bool found = false;
    each_record(p, [&] {
        if (!found && p.kind == pc_record_mode && p.mode.graphics) {
            width = p.mode.width;
            height = p.mode.height;
            found = true;
        }
    });
}

int size(pc_replay& p)
{
    if (!whole(p))
        return 1;
    int width, height;
    raw_size(p, width, height);
    std::printf("%dx%d\n", width, height);
    return output_written() ? 0 : 1;
}

// Whether the recording's scanouts, mode changes and waits account for the time it lasts; false with
// the reason when not.
bool length_covered(pc_replay p, const std::string& path)
{
    std::uint64_t records = 0;
    each_record(p, [&] {
        if (p.kind == pc_record_scanout || p.kind == pc_record_mode || p.kind == pc_record_wait)
            ++records;
    });
    if (p.time_ns <= records * raw_covered_ns)
        return true;
    std::fprintf(stderr,
                 "pc_frames: %s lasts %.3f s, more than its %llu scanouts, mode changes and BIOS waits account "
                 "for (%llu s each, %llu s in all); no frames written\n",
                 path.c_str(), double(p.time_ns) / 1e9, (unsigned long long)records,
                 (unsigned long long)(raw_covered_ns / 1000000000), (unsigned long long)(records * raw_covered_ns / 1000000000));
    return false;
}

int raw(pc_replay& p, const std::string& path, double fps)
{
    if (!whole(p) || !length_covered(p, path))
        return 1;
    int width, height;
    raw_size(p, width, height);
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
    if (what == "png") {
        if (argc < 4 || argc > 6)
            return usage();
        if ((argc >= 5 && !scanout_number(argv[4], first)) || (argc >= 6 && !scanout_number(argv[5], last)))
            return usage("FIRST and LAST are scanout numbers (0 to 4294967295)");
        if (first > last)
            return usage("FIRST " + std::to_string(first) + " is above LAST " + std::to_string(last));
    } else if (what == "raw") {
        if (argc != 4)
            return usage();
        char* end = nullptr;
        fps = std::strtod(argv[3], &end);
        if (end == argv[3] || *end != '\0' || !(fps >= raw_fewest_fps && fps <= raw_most_fps))
            return usage("FPS is a number of frames a second from 1 to 1000");
    } else if ((what != "summary" && what != "size") || argc != 3) {
        return usage();
    }
    std::vector<std::uint8_t> bytes;
    pc_replay p;
    if (!open_recording(argv[1], bytes, p))
        return 1;
    if (what == "summary")
        return summary(p);
    if (what == "png")
        return pngs(p, argv[1], argv[3], first, last);
    if (what == "size")
        return size(p);
    return raw(p, argv[1], fps);
}
