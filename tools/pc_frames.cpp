// pc_frames.cpp -- turns a tribute-pc recording into a summary, PNG files of its scanouts, or raw RGB
// frames at a fixed rate for a video encoder.
//   pc_frames RECORDING summary              records, scanouts and waits, one line per scanout
//   pc_frames RECORDING png DIR [FIRST [LAST]] DIR/scanout_NNNNNN.png for scanouts FIRST to LAST
//   pc_frames RECORDING size                 WIDTHxHEIGHT of the raw frames below
//   pc_frames RECORDING raw FPS              rgb24 frames on stdout, FPS per second of recorded time
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc_replay.h"
#include "png_write.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: pc_frames RECORDING summary | png DIR [FIRST [LAST]] | size | raw FPS\n");
    return 2;
}

bool open_recording(const std::string& path, std::vector<std::uint8_t>& bytes, pc_replay& p)
{
    std::string error;
    if (!pc_read_file(path, bytes)) {
        std::fprintf(stderr, "pc_frames: cannot read %s\n", path.c_str());
        return false;
    }
    if (!pc_replay_start(p, bytes, error)) {
        std::fprintf(stderr, "pc_frames: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Reads every record, calling visit after each; false when the data is damaged.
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
    return ok ? 0 : 1;
}

int pngs(pc_replay& p, const std::string& dir, std::uint32_t first, std::uint32_t last)
{
    int written = 0;
    bool failed = false;
    const bool ok = each_record(p, [&] {
        if (p.kind != pc_record_scanout || p.sequence < first || p.sequence > last || failed)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "/scanout_%06u.png", p.sequence);
        const std::vector<std::uint8_t> rgb = pc_replay_rgb(p);
        if (!png_write_rgb(dir + name, p.mode.width, p.mode.height, rgb)) {
            std::fprintf(stderr, "pc_frames: cannot write %s%s\n", dir.c_str(), name);
            failed = true;
        }
        ++written;
    });
    std::fprintf(stderr, "pc_frames: %d PNG files in %s\n", written, dir.c_str());
    return ok && !failed ? 0 : 1;
}

// The size of the first graphics mode: every raw frame has it, text modes show black.
bool raw_size(pc_replay p, int& width, int& height)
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
    return found;
}

int raw(pc_replay& p, double fps)
{
    int width, height;
    raw_size(p, width, height);
    std::vector<std::uint8_t> out(std::size_t(width) * height * 3, 0);
    std::uint64_t frame = 0;
    auto emit_until = [&](std::uint64_t t_ns) {
        while (double(frame) * 1e9 / fps < double(t_ns)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            ++frame;
        }
    };
    const bool ok = each_record(p, [&] {
        if (p.kind != pc_record_scanout && p.kind != pc_record_mode)
            return;
        emit_until(p.time_ns);
        std::fill(out.begin(), out.end(), 0);
        if (p.kind == pc_record_scanout && p.mode.width == width && p.mode.height == height)
            out = pc_replay_rgb(p);
    });
    emit_until(p.time_ns + std::uint64_t(1e9 / fps));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::vector<std::uint8_t> bytes;
    pc_replay p;
    if (!open_recording(argv[1], bytes, p))
        return 1;
    const std::string what = argv[2];
    if (what == "summary")
        return summary(p);
    if (what == "png" && argc >= 4) {
        const std::uint32_t first = argc >= 5 ? std::uint32_t(std::strtoul(argv[4], nullptr, 10)) : 0;
        const std::uint32_t last = argc >= 6 ? std::uint32_t(std::strtoul(argv[5], nullptr, 10)) : 0xFFFFFFFFu;
        return pngs(p, argv[3], first, last);
    }
    if (what == "size") {
        int width, height;
        raw_size(p, width, height);
        std::printf("%dx%d\n", width, height);
        return 0;
    }
    if (what == "raw" && argc >= 4) {
        const double fps = std::strtod(argv[3], nullptr);
        if (!(fps > 0 && fps <= 1000))
            return usage();
        return raw(p, fps);
    }
    return usage();
}
