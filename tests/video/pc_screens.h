// pc_screens.h -- what a recording of the simulated PC shows at an instant of the reference timeline,
// read from the recording itself: the pixels of the last scanout at or before the instant, through the
// DAC as every write up to the instant left it. The timeline counts from the set of the demo's
// 800 x 600 x 8 mode, whose 70 Hz retraces are the timeline's own.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc_replay.h"
#include "vid_colour.h"
#include "vid_timeline.h"

struct pc_screens {
    static constexpr int width = 800, height = 600;
    std::vector<std::uint8_t> bytes;
    pc_replay p;
    bool held = false;               // p holds a record read but not yet due
    bool ended = false;              // the demo's mode was left, or the recording ends
    bool in_mode = false;
    std::uint64_t mode_ns = 0;
    std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(std::size_t(width) * height, 0);
    pc_dac_table dac{};              // every write so far
    pc_dac_table scanned{};          // the DAC the last scanout was shown through
    std::string error;
    bool stale = true;               // something changed since rgb was made
    std::string rgb;

    bool start(const std::string& path)
    {
        if (!pc_read_file(path, bytes)) {
            error = "cannot read " + path;
            return false;
        }
        return pc_replay_start(p, bytes, error);
    }

    // Whether recorded time t is at or before instant ticks: t - mode_ns <= ticks x 10^9 / 70000 ns.
    bool due(std::uint64_t t, std::int64_t ticks) const
    {
        return std::int64_t(t - mode_ns) * vid_ticks_per_second <= ticks * 1000000000;
    }

    // Takes in every record up to instant ticks (instants asked in order); false on damage.
    bool advance(std::int64_t ticks)
    {
        while (!ended) {
            if (!held) {
                const int r = pc_replay_next(p, error);
                if (r < 0)
                    return false;
                if (r == 0) {
                    ended = true;
                    break;
                }
                held = true;
            }
            if (p.kind == pc_record_mode) {
                const bool demo = p.mode.graphics && p.mode.width == width && p.mode.height == height && p.mode.bpp == 8;
                if (in_mode && !demo) {
                    ended = true;
                    break;
                }
                if (demo && !in_mode)
                    mode_ns = p.time_ns;
                in_mode = demo;
                held = false;
                continue;
            }
            if (!in_mode) {
                held = false;
                continue;
            }
            if (!due(p.time_ns, ticks))
                break;
            held = false;
            stale = true;
            if (p.kind == pc_record_dac) {
                dac[p.index] = p.rgb;
            } else if (p.kind == pc_record_scanout) {
                for (int y = 0; y < height; ++y)
                    std::copy_n(p.frame.begin() + std::ptrdiff_t(y) * std::ptrdiff_t(p.mode.row_bytes), width,
                                indices.begin() + std::ptrdiff_t(y) * width);
                dac = p.palette;
                scanned = p.palette;
            }
        }
        return true;
    }

    // The screen at instant ticks as 8-bit red, green, blue triplets.
    std::string at(std::int64_t ticks)
    {
        if (!advance(ticks))
            return "";
        if (stale) {
            rgb.resize(std::size_t(width) * height * 3);
            std::array<std::array<char, 3>, 256> wide;
            for (std::size_t i = 0; i < 256; ++i)
                for (std::size_t k = 0; k < 3; ++k)
                    wide[i][k] = char(vid_dac_to_8bit(dac[i][k]));
            char* to = rgb.data();
            for (std::uint8_t index : indices) {
                std::memcpy(to, wide[index].data(), 3);
                to += 3;
            }
            stale = false;
        }
        return rgb;
    }

    // Whether the writes since the last scanout change a colour that the screen shows.
    bool ahead_of_scanout() const
    {
        std::array<bool, 256> differs{};
        for (std::size_t i = 0; i < 256; ++i)
            differs[i] = dac[i] != scanned[i];
        for (std::uint8_t i : indices)
            if (differs[i])
                return true;
        return false;
    }
};
