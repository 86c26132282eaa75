// video_gif.cpp -- GIF through giflib: changed rectangles, their own colour tables, exact delays.
#include "video_gif.h"

#include <fcntl.h>
#include <unistd.h>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "video_output.h"

namespace {

// A GIF delay is a 16-bit count of hundredths.
constexpr std::int64_t longest_delay = 65535;
// Players take delays of 0 and 1 hundredth for 10.
constexpr int shortest_delay = 2;

// giflib calls this for its output and takes any count other than n as a failure. A short write
// goes on from where it stopped, and one interrupted by a signal is tried again.
int write_out(GifFileType* file, const GifByteType* bytes, int n)
{
    // UserData is the pointer given to EGifOpen, so the video_gif must stay at the same address
    // until the file is closed.
    video_gif& g = *static_cast<video_gif*>(file->UserData);
    int left = n;
    while (left > 0) {
        const ssize_t w = ::write(g.fd, bytes, std::size_t(left));
        if (w < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failed too, or the loop would never end. Only the first
        // failure is kept, since later ones may merely follow from it.
        if (w <= 0) {
            if (g.write_error.empty())
                g.write_error = w < 0 ? std::strerror(errno) : "nothing written";
            return 0;
        }
        bytes += w;
        left -= int(w);
        g.written += std::uint64_t(w);
    }
    return n;
}

// giflib's complaint, or the write's own when a write failed.
std::string why(const video_gif& g, int code)
{
    if (!g.write_error.empty())
        return g.write_error;
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// The result is false in every case, so callers can return it directly. Nothing is closed or
// removed here; that is left to video_gif_abandon.
bool failed(video_gif& g, std::string& error)
{
    error = "cannot write " + g.output.final_path + ": " + why(g, g.file != nullptr ? g.file->Error : 0);
    return false;
}

// A colour map of the colours, padded with black to the power of two GIF asks (at least 2 entries).
ColorMapObject* colour_map(const video_rgb* colours, std::size_t count)
{
    // Five colours get a table of 8 with entries 5 to 7 black; a single colour gets 2. The map
    // belongs to the caller, who frees it with GifFreeMapObject.
    int size = 2;
    while (std::size_t(size) < count)
        size *= 2;
    std::vector<GifColorType> entries(std::size_t(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {colours[i][0], colours[i][1], colours[i][2]};
    return GifMakeMapObject(size, entries.data());
}

// The start of output frame k in hundredths: whole, since fps divides 100.
std::int64_t hundredths_at(const video_gif& g, std::int64_t k) { return k * 100 / g.fps; }

// This block applies to the image that follows it, so put_image must come straight after. Leaving
// each image in place when its time is up is what lets the next one cover only the changed
// rectangle. The delay must fit 16 bits; callers cap it at longest_delay.
bool put_delay(video_gif& g, std::int64_t delay)
{
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = int(delay);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    EGifGCBToExtension(&gcb, bytes);
    return EGifPutExtension(g.file, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
}

// One image: the rectangle's codes scaled by whole numbers, under its colour table.
bool put_image(video_gif& g, const video_gif_frame_record& f)
{
    const int s = g.scale;
    // No colours means the image uses the global table, which giflib is told by a null map. A null
    // map despite colours is a failed allocation.
    ColorMapObject* map = f.colours.empty() ? nullptr : colour_map(f.colours.data(), f.colours.size());
    if (!f.colours.empty() && map == nullptr)
        return false;
    // giflib forgets, without freeing it, the previous image's local table when this one has none.
    if (map == nullptr && g.file->Image.ColorMap != nullptr) {
        GifFreeMapObject(g.file->Image.ColorMap);
        g.file->Image.ColorMap = nullptr;
    }
    const bool described = EGifPutImageDesc(g.file, f.left * s, f.top * s, f.width * s, f.height * s, false, map) ==
                           GIF_OK;
    // giflib keeps its own copy of the map, so ours is freed whether or not the description was
    // written.
    GifFreeMapObject(map);
    if (!described)
        return false;
    // Each code is repeated s times across and the finished line is written s times down: at scale
    // 2 the codes 5 6 7 become 5 5 6 6 7 7, written twice.
    g.line.resize(std::size_t(f.width) * std::size_t(s));
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = f.codes.data() + std::size_t(y) * std::size_t(f.width);
        for (int x = 0; x < f.width; ++x)
            std::fill_n(g.line.data() + std::size_t(x) * std::size_t(s), s, row[x]);
        for (int r = 0; r < s; ++r)
            if (EGifPutLine(g.file, g.line.data(), int(g.line.size())) != GIF_OK)
                return false;
    }
    return true;
}

// Writes the frame held back, shown until output frame end; a still longer than a delay holds goes on
// as one unchanged pixel repeated.
bool put_pending(video_gif& g, std::int64_t end)
{
    // Taking the difference of two starts keeps the delays adding up to the timeline. At 25 fps a
    // frame held from output frame 10 to 13 runs from 40 to 52 hundredths, a delay of 12.
    std::int64_t delay = hundredths_at(g, end) - hundredths_at(g, g.frame.first);
    if (!put_delay(g, std::min(delay, longest_delay)) || !put_image(g, g.frame))
        return false;
    // A delay of 150000 hundredths becomes 65535 on the image itself, then one-pixel images of
    // 65535 and 18930.
    for (delay -= longest_delay; delay > 0; delay -= longest_delay) {
        video_gif_frame_record still;
        still.left = g.frame.left;
        still.top = g.frame.top;
        still.width = still.height = 1;
        still.codes = {0};
        // The pixel is read from shown and shown_palette, which must still describe the frame held
        // back; video_gif_frame therefore replaces them only after calling put_pending.
        const std::uint8_t index = g.shown[std::size_t(still.top) * std::size_t(g.width) + std::size_t(still.left)];
        still.colours = {g.shown_palette[index]};
        if (!put_delay(g, std::min(delay, longest_delay)) || !put_image(g, still))
            return false;
    }
    return true;
}

// The screen's description, the first frame's palette as the global table, and endless looping.
bool put_start(video_gif& g, const video_palette& palette)
{
    // This copy stays as it is for the whole file; video_gif_frame compares later palettes with it
    // to see whether the global table still serves.
    g.global = palette;
    ColorMapObject* map = colour_map(palette.data(), palette.size());
    if (map == nullptr)
        return false;
    // The extensions used here need GIF89a, and the version has to be set before the screen
    // description, which writes the file's header.
    EGifSetGifVersion(g.file, true);
    const bool described = EGifPutScreenDesc(g.file, g.width * g.scale, g.height * g.scale, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described)
        return false;
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The second block is its id, 1, and a 16-bit repeat count, where zero means without end.
    static const GifByteType forever[] = {1, 0, 0};
    return EGifPutExtensionLeader(g.file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(g.file, sizeof netscape, netscape) == GIF_OK &&
           EGifPutExtensionBlock(g.file, sizeof forever, forever) == GIF_OK &&
           EGifPutExtensionTrailer(g.file) == GIF_OK;
}

// A rectangle of the screen, its edges included; right < 0 when empty.
struct rectangle {
    int left, right, top, bottom;
};

// The rectangle whose colours differ from what the file shows; the whole screen for the first frame.
rectangle changed_rectangle(const video_gif& g, const video_screen& s)
{
    if (!g.started)
        return {0, g.width - 1, 0, g.height - 1};
    const std::size_t w = std::size_t(g.width);
    rectangle r{g.width, -1, g.height, -1};
    std::array<bool, 256> recoloured{};
    bool any_recoloured = false;
    for (std::size_t i = 0; i < 256; ++i)
        any_recoloured |= recoloured[i] = s.palette[i] != g.shown_palette[i];
    for (int y = 0; y < g.height; ++y) {
        const std::uint8_t* now = s.indices.data() + std::size_t(y) * w;
        const std::uint8_t* was = g.shown.data() + std::size_t(y) * w;
        if (!any_recoloured && std::memcmp(now, was, w) == 0)
            continue;
        int first = -1, last = -1;
        for (int x = 0; x < g.width; ++x) {
            const bool differs = now[x] == was[x] ? recoloured[now[x]]
                                                  : s.palette[now[x]] != g.shown_palette[was[x]];
            if (differs) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        r.left = std::min(r.left, first);
        r.right = std::max(r.right, last);
        r.top = std::min(r.top, y);
        r.bottom = y;
    }
    return r;
}

// Makes rectangle r of the screen the frame held back, output frame k its first: its codes into the
// global table where that holds every colour the rectangle uses at its index, otherwise into a local
// table of just those colours.
void hold_rectangle(video_gif& g, const video_screen& s, const rectangle& r, std::int64_t k)
{
    const std::size_t w = std::size_t(g.width);
    video_gif_frame_record& f = g.frame;
    f.left = r.left;
    f.top = r.top;
    f.width = r.right - r.left + 1;
    f.height = r.bottom - r.top + 1;
    f.first = k;
    f.codes.resize(std::size_t(f.width) * std::size_t(f.height));
    std::array<bool, 256> used{};
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = s.indices.data() + std::size_t(r.top + y) * w + std::size_t(r.left);
        for (int x = 0; x < f.width; ++x)
            used[row[x]] = true;
    }
    bool global_holds = true;
    for (std::size_t i = 0; i < 256; ++i)
        if (used[i] && s.palette[i] != g.global[i])
            global_holds = false;
    std::array<std::uint8_t, 256> code{};
    f.colours.clear();
    for (std::size_t i = 0; i < 256; ++i) {
        code[i] = std::uint8_t(i);
        if (!global_holds && used[i]) {
            code[i] = std::uint8_t(f.colours.size());
            f.colours.push_back(s.palette[i]);
        }
    }
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = s.indices.data() + std::size_t(r.top + y) * w + std::size_t(r.left);
        std::uint8_t* out = f.codes.data() + std::size_t(y) * std::size_t(f.width);
        for (int x = 0; x < f.width; ++x)
            out[x] = code[row[x]];
    }
}

}  // namespace

// The test for fps >= 1 comes first, as it keeps the remainder from dividing by zero. 50 passes
// with 2 hundredths a frame, 100 fails with 1, and 30 does not divide 100.
bool video_gif_fps_holds(int fps) { return fps >= 1 && 100 % fps == 0 && 100 / fps >= shortest_delay; }

std::string video_gif_fps_values()
{
    std::vector<int> values;
    for (int f = 1; f <= 100; ++f)
        if (video_gif_fps_holds(f))
            values.push_back(f);
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += i + 1 == values.size() ? " or " : ", ";
        text += std::to_string(values[i]);
    }
    return text;
}

bool video_gif_start(video_gif& g, const std::string& path, int width, int height, int scale, int fps,
                     std::string& error)
{
    if (!video_output_claim(g.output, path, error))
        return false;
    // There is no O_CREAT: the file must already exist from video_output_claim. O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile.
    g.fd = ::open(g.output.temp_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (g.fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        video_gif_abandon(g);
        return false;
    }
    int code = 0;
    g.file = EGifOpen(&g, write_out, &code);
    if (g.file == nullptr) {
        error = "cannot write " + path + ": " + why(g, code);
        video_gif_abandon(g);
        return false;
    }
    g.width = width;
    g.height = height;
    g.scale = scale;
    g.fps = fps;
    g.shown.assign(std::size_t(width) * std::size_t(height), 0);
    return true;
}

bool video_gif_frame(video_gif& g, const video_screen& s, std::string& error)
{
    const std::int64_t k = g.frames++;
    const rectangle r = changed_rectangle(g, s);
    if (r.right < 0)
        return true;   // nothing visible changed: the frame held back shows on

    if (!g.started) {
        if (!put_start(g, s.palette))
            return failed(g, error);
        g.started = true;
    } else if (!put_pending(g, k)) {
        return failed(g, error);
    }
    hold_rectangle(g, s, r, k);
    g.pending = true;
    g.shown = s.indices;
    g.shown_palette = s.palette;
    return true;
}

bool video_gif_finish(video_gif& g, std::string& error)
{
    // The last frame ends at the number of frames taken, so unchanged frames at the end still
    // lengthen it.
    if (g.pending && !put_pending(g, g.frames))
        return failed(g, error);
    g.pending = false;
    int code = 0;
    const bool closed = EGifCloseFile(g.file, &code) == GIF_OK;
    // Cleared whatever the result, so that video_gif_abandon does not close it a second time; the
    // descriptor below is treated likewise.
    g.file = nullptr;
    if (!closed) {
        error = "cannot write " + g.output.final_path + ": " + why(g, code);
        video_gif_abandon(g);
        return false;
    }
    const int fd = g.fd;
    g.fd = -1;
    // A failed close can be the first report of a lost write, so it is checked before the file
    // gets its final name. Without a single frame there is no screen description, and the file is
    // dropped.
    if (::close(fd) != 0 || !g.started) {
        error = "cannot write " + g.output.final_path + ": " + (g.started ? std::strerror(errno) : "no frames");
        video_gif_abandon(g);
        return false;
    }
    return video_output_commit(g.output, error);
}

void video_gif_abandon(video_gif& g)
{
    // Members not yet opened, or already closed, are passed over, so this serves at whatever stage
    // the export stopped. giflib goes first because closing it may still write through the
    // descriptor.
    if (g.file != nullptr) {
        int code = 0;
        EGifCloseFile(g.file, &code);
        g.file = nullptr;
    }
    if (g.fd >= 0)
        ::close(g.fd);
    g.fd = -1;
    video_output_abandon(g.output);
}
