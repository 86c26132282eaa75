// boot_frames.cpp -- what the boot disk's screen shows while the demo waits long, from the demo run on
// the memory back-end in tribute-dos's form, for the comparison with QEMU's screendumps; and the
// run's length on a display of a given refresh.
//   boot_frames DIR MIN_MS SEED [dac]   DIR/hold-N.ppm: the frame and palette during the N-th wait of at
//                            least MIN_MS (from 0), the 6-bit DAC values widened as QEMU's VGA widens
//                            them (or, with dac, as every viewer of the DAC widens them, vid_dac_to_8bit,
//                            which is what BOOTX64.EFI shows), with rand as tribute.exe's run-time
//                            library has it, seeded with SEED (the BIOS tick count tribute.exe read,
//                            which the boot host reports)
//   boot_frames --length HZ  the run's length when each paced present waits for a retrace at HZ, and
//                            the part from the first wait of at least half a second to the end
//   boot_frames --times MIN_MS  on the reference timeline, in seconds: when each wait of at least
//                            MIN_MS begins ("wait N MS AT"), then the run's end ("end AT")
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo.h"
#include "memory_backend.h"
#include "rt_random.h"
#include "vid_colour.h"

namespace {

rt_random generator;
std::uint32_t seed;
bool dac_widening;

// QEMU's VGA shows a 6-bit DAC value v as (v << 2) | (v & 1) * 3; the UEFI program as vid_dac_to_8bit.
std::uint8_t widen(std::uint8_t v)
{
    if (dac_widening)
        return vid_dac_to_8bit(v);
    v &= 63;
    return std::uint8_t(v << 2 | (v & 1) * 3);
}

bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& frame, const mem_palette& palette)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", int(vid_settings.width), int(vid_settings.height));
    for (std::uint8_t index : frame)
        for (std::uint8_t v : palette[index])
            std::fputc(widen(v), out);
    return std::fclose(out) == 0;
}

int write_holds(const std::string& dir, std::uint32_t min_ms)
{
    mem_reset();
    // Every frame is kept until the next present shows that no long wait came after it.
    std::size_t waits_before = 0;
    mem.keep_frame = [&waits_before, min_ms](std::uint32_t index) {
        if (index > 0) {
            bool held = false;
            for (std::size_t w = waits_before; w < mem.waits.size(); ++w)
                held = held || mem.waits[w].ms >= min_ms;
            if (!held)
                std::vector<std::uint8_t>().swap(mem.presents[index - 1].frame);
        }
        waits_before = mem.waits.size();
        return true;
    };
    demo_scenes();

    mem_palette palette{};
    std::size_t presents = 0, palette_writes = 0, waits = 0;
    int holds = 0;
    for (mem_kind kind : mem.events) {
        if (kind == mem_kind::present) {
            ++presents;
        } else if (kind == mem_kind::palette_write) {
            const mem_palette_write& p = mem.palette_writes[palette_writes++];
            palette[p.index] = {p.r, p.g, p.b};
        } else if (mem.waits[waits++].ms >= min_ms && presents > 0) {
            const std::string path = dir + "/hold-" + std::to_string(holds++) + ".ppm";
            if (!write_ppm(path, mem.presents[presents - 1].frame, palette)) {
                std::fprintf(stderr, "boot_frames: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    return 0;
}

int print_length(double hz)
{
    mem_reset();
    demo_scenes();
    double now = 0, first_hold = -1;
    std::size_t presents = 0, waits = 0;
    for (mem_kind kind : mem.events) {
        if (kind == mem_kind::present) {
            if (mem.presents[presents++].wait != 0)
                now = (double(std::int64_t(now * hz + 1e-9)) + 1) / hz;
        } else if (kind == mem_kind::wait) {
            const mem_wait& w = mem.waits[waits++];
            if (first_hold < 0 && w.ms >= 500)
                first_hold = now;
            now += w.ms / 1000.0;
        }
    }
    std::printf("at %.2f Hz: the run takes %.2f s, %.2f s from the first long wait to the end "
                "(the reference timeline: %.2f s)\n",
                hz, now, now - first_hold, vid_ticks_to_seconds(mem.timeline.now));
    return 0;
}

int print_times(std::uint32_t min_ms)
{
    mem_reset();
    demo_scenes();
    int n = 0;
    for (const mem_wait& w : mem.waits)
        if (w.ms >= min_ms)
            std::printf("wait %d %u %.4f\n", n++, unsigned(w.ms), vid_ticks_to_seconds(w.ticks));
    std::printf("end %.4f\n", vid_ticks_to_seconds(mem.timeline.now));
    return 0;
}

}  // namespace

// The demo's rand and srand, in place of the build machine's C library's: tribute.exe's generator, and the seed
// the boot disk's run read where the memory back-end's form of the build seeds with 1.
extern "C" void srand(unsigned) { rt_srand(generator, seed); }
extern "C" int rand() { return rt_rand(generator); }

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--length")
        return print_length(std::atof(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--times")
        return print_times(std::uint32_t(std::atoi(argv[2])));
    if (argc == 4 || (argc == 5 && std::string(argv[4]) == "dac")) {
        dac_widening = argc == 5;
        seed = std::uint32_t(std::strtoul(argv[3], nullptr, 10));
        return write_holds(argv[1], std::uint32_t(std::atoi(argv[2])));
    }
    std::fprintf(stderr, "usage: boot_frames DIR MIN_MS SEED [dac] | boot_frames --length HZ | boot_frames --times MIN_MS\n");
    return 2;
}
