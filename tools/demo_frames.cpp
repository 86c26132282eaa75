// demo_frames.cpp -- runs the whole demo on the memory back-end in virtual time and writes chosen presents
// as PNG files with the palette applied, or a contact sheet of one moment per scene.
//   demo_frames_sdl --list                       scenes with their first present and start time
//   demo_frames_sdl --out DIR N [N ...]          present N as DIR/present-N.png (the whole mode)
//   demo_frames_sdl --out DIR --later MS N ...   ... with the palette as it stands MS after the present
//   demo_frames_sdl --sheet FILE                 the contact sheet
//   demo_frames_sdl --holds DIR                  the picture on screen during each wait of a second or
//                                                more (the still moments) as DIR/hold-K.png, K from 0
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "demo.h"
#include "gfx.h"
#include "png_write.h"
#include "memory_backend.h"
#include "vga_fonts.h"
#include "vid_colour.h"

namespace {

// The scenes in demo_main's order; the end is left out so that nothing is printed.
constexpr int scene_total = int(demo_scene_count) - 1;

struct scene_mark {
    std::size_t first_present;
    std::uint64_t start_ms;
};

// One tile of the contact sheet: a present of a scene, shown with the palette some time after it.
struct moment {
    const char* label;
    int scene;
    std::size_t present_in_scene;
    std::uint32_t later_ms;
};

const moment sheet_moments[] = {
    {"title card 2", 1, 2, 16 * 64 + 1000},
    {"flight, frame 200", 2, 199, 0},
    {"approach, frame 150", 3, 150, 0},
    {"flash, frame 110", 4, 110, 0},
    {"horizontal wipe, step 30", 4, 128 + 1 + 48 + 30, 0},
    {"credits, held", 5, 1, 15 * 64 + 1500},
    {"scroller, frame 1000", 6, 999, 0},
    {"picture, block 60", 7, 59, 0},
    {"picture, whole", 7, 119, 1000},
};

// A present takes about one retrace of a 70 Hz mode, so that unpaced loops spread over time too.
constexpr std::uint32_t present_ms = 14;

std::vector<scene_mark> marks;

// Runs the demo's scenes in order once, keeping the frames that keep chooses by scene and by index
// within the scene.
template <typename Choice>
void run_demo(const Choice& keep)
{
    mem_reset();
    mem.present_ms = present_ms;
    mem.keep_frame = [&keep](std::uint32_t index) {
        const int running = int(marks.size()) - 1;
        return keep(running, index - marks.back().first_present, std::size_t(index));
    };
    for (int i = 0; i < scene_total; ++i) {
        marks.push_back({mem.presents.size(), mem.now_ms});
        demo_scene_list[i].run();
    }
}

// The palette as it stands at virtual time t: every write up to t replayed in order.
mem_palette palette_at(std::uint64_t t)
{
    mem_palette p{};
    for (const mem_palette_write& w : mem.palette_writes) {
        if (w.time_ms > t)
            break;
        p[w.index] = {w.r, w.g, w.b};
    }
    return p;
}

// A palette component in 8-bit units, whichever unit the build writes.
std::uint8_t to_8bit(std::uint8_t v)
{
    return vid_build.palette_column == 0 ? vid_dac_to_8bit(v) : v;
}

// The rectangle (0, 0, w, h) of a kept frame as RGB through the palette.
std::vector<std::uint8_t> frame_rgb(const mem_present& p, const mem_palette& palette, int w, int h)
{
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const mem_rgb& c = palette[mem_pixel(p, x, y)];
            const std::size_t at = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            for (int k = 0; k < 3; ++k)
                rgb[at + std::size_t(k)] = to_8bit(c[std::size_t(k)]);
        }
    return rgb;
}

const mem_present* kept(std::size_t index)
{
    if (index >= mem.presents.size() || mem.presents[index].frame.empty())
        return nullptr;
    return &mem.presents[index];
}

void draw_label(std::vector<std::uint8_t>& rgb, int sheet_w, int x, int y, const char* text)
{
    for (int i = 0; text[i] != '\0'; ++i)
        for (int r = 0; r < 16; ++r) {
            const std::uint8_t bits = vga_font_8x16[std::uint8_t(text[i]) * 16 + r];
            for (int k = 0; k < 8; ++k)
                if (bits & (0x80 >> k)) {
                    const std::size_t at = (std::size_t(y + r) * std::size_t(sheet_w) + std::size_t(x + 8 * i + k)) * 3;
                    rgb[at] = rgb[at + 1] = rgb[at + 2] = 230;
                }
        }
}

int write_sheet(const std::string& path)
{
    run_demo([](int scene, std::size_t in_scene, std::size_t) {
        for (const moment& m : sheet_moments)
            if (m.scene == scene && m.present_in_scene == in_scene)
                return true;
        return false;
    });

    constexpr int tile_w = gfx_logical_width / 2, tile_h = (gfx_logical_height - 1) / 2;
    constexpr int gap = 8, label_h = 20, columns = 3;
    constexpr int rows = (sizeof sheet_moments / sizeof sheet_moments[0] + columns - 1) / columns;
    constexpr int sheet_w = columns * tile_w + (columns + 1) * gap;
    constexpr int sheet_h = rows * (tile_h + label_h) + (rows + 1) * gap;
    std::vector<std::uint8_t> sheet(std::size_t(sheet_w) * sheet_h * 3, 40);
    int n = 0;
    for (const moment& m : sheet_moments) {
        const std::size_t index = marks[std::size_t(m.scene)].first_present + m.present_in_scene;
        const mem_present* p = kept(index);
        if (!p) {
            std::fprintf(stderr, "demo_frames: present %zu was not kept\n", index);
            return 1;
        }
        const std::vector<std::uint8_t> full =
            frame_rgb(*p, palette_at(p->time_ms + m.later_ms), gfx_logical_width, gfx_logical_height);
        const int ox = gap + (n % columns) * (tile_w + gap), oy = gap + (n / columns) * (tile_h + label_h + gap);
        for (int y = 0; y < tile_h; ++y)
            for (int x = 0; x < tile_w; ++x)
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += full[(std::size_t(2 * y + dy) * gfx_logical_width + std::size_t(2 * x + dx)) * 3 +
                                        std::size_t(k)];
                    sheet[(std::size_t(oy + y) * sheet_w + std::size_t(ox + x)) * 3 + std::size_t(k)] =
                        std::uint8_t(sum / 4);
                }
        char label[64];
        std::snprintf(label, sizeof label, "%s (present %zu)", m.label, index);
        draw_label(sheet, sheet_w, ox, oy + tile_h + 2, label);
        ++n;
    }
    if (!png_write_rgb(path, sheet_w, sheet_h, sheet)) {
        std::fprintf(stderr, "demo_frames: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int write_presents(const std::string& dir, std::uint32_t later_ms, const std::set<std::size_t>& keep)
{
    run_demo([&keep](int, std::size_t, std::size_t index) { return keep.count(index) != 0; });
    for (std::size_t index : keep) {
        const mem_present* p = kept(index);
        if (!p) {
            std::fprintf(stderr, "demo_frames: the run has no present %zu (%zu presents)\n", index,
                         mem.presents.size());
            return 1;
        }
        const std::string path = dir + "/present-" + std::to_string(index) + ".png";
        const mem_palette palette = later_ms ? palette_at(p->time_ms + later_ms) : p->palette;
        if (!png_write_rgb(path, vid_settings.width, vid_settings.height,
                           frame_rgb(*p, palette, vid_settings.width, vid_settings.height))) {
            std::fprintf(stderr, "demo_frames: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

// The waits of at least this long are the demo's holds: the frame and the palette stand still.
constexpr std::uint32_t hold_ms = 1000;

int write_holds(const std::string& dir)
{
    // Each frame is kept until the next present shows whether a hold followed it.
    std::size_t waits_seen = 0;
    run_demo([&waits_seen](int, std::size_t, std::size_t index) {
        bool held = false;
        for (std::size_t w = waits_seen; w < mem.waits.size(); ++w)
            held = held || mem.waits[w].ms >= hold_ms;
        waits_seen = mem.waits.size();
        if (index > 0 && !held)
            std::vector<std::uint8_t>().swap(mem.presents[index - 1].frame);
        return true;
    });
    // Walks the run in order: the screen during a wait shows the last present with every palette write so far.
    std::size_t presents = 0, writes = 0, waits = 0;
    mem_palette palette{};
    int k = 0;
    for (const mem_kind kind : mem.events) {
        if (kind == mem_kind::present) {
            ++presents;
            continue;
        }
        if (kind == mem_kind::palette_write) {
            const mem_palette_write& w = mem.palette_writes[writes++];
            palette[w.index] = {w.r, w.g, w.b};
            continue;
        }
        const mem_wait& w = mem.waits[waits++];
        if (w.ms < hold_ms || presents == 0)
            continue;
        const mem_present* p = kept(presents - 1);
        if (!p) {
            std::fprintf(stderr, "demo_frames: present %zu was not kept\n", presents - 1);
            return 1;
        }
        const std::string path = dir + "/hold-" + std::to_string(k++) + ".png";
        if (!png_write_rgb(path, vid_settings.width, vid_settings.height,
                           frame_rgb(*p, palette, vid_settings.width, vid_settings.height))) {
            std::fprintf(stderr, "demo_frames: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s wait %u ms after present %zu\n", path.c_str(), w.ms, presents - 1);
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: demo_frames --list | --sheet FILE | --holds DIR | --out DIR [--later MS] N [N ...]\n");
    return 2;
}

// A present index or a millisecond count: digits only.
bool parse_number(const char* text, std::size_t& value)
{
    if (*text == '\0')
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || text[0] == '-')
        return false;
    value = std::size_t(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        run_demo([](int, std::size_t, std::size_t) { return false; });
        for (int i = 0; i < scene_total; ++i)
            std::printf("%-16s first present %5zu  at %6llu ms\n", demo_scene_list[i].name, marks[std::size_t(i)].first_present,
                        static_cast<unsigned long long>(marks[std::size_t(i)].start_ms));
        std::printf("%-16s %5zu presents, %llu ms\n", "total", mem.presents.size(),
                    static_cast<unsigned long long>(mem.now_ms));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0)
        return write_sheet(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--holds") == 0)
        return write_holds(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "--out") == 0) {
        int i = 3;
        std::size_t later = 0;
        if (std::strcmp(argv[i], "--later") == 0) {
            if (i + 2 >= argc || !parse_number(argv[i + 1], later))
                return usage();
            i += 2;
        }
        std::set<std::size_t> keep;
        for (; i < argc; ++i) {
            std::size_t n = 0;
            if (!parse_number(argv[i], n))
                return usage();
            keep.insert(n);
        }
        return write_presents(argv[2], std::uint32_t(later), keep);
    }
    return usage();
}
