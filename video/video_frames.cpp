// video_frames.cpp -- the output's frame instants on the reference timeline and the screen they show.
#include "video_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Seconds as "12", "12.5" or "0.25": digits with at most one point, at most nine digits on either side
// (beyond any run, yet far from overflowing); in ticks, rounded.
bool parse_seconds(const std::string& text, std::int64_t& ticks)
{
    // Without a point, find gives npos and substr(0, npos) takes the entire text as the whole
    // part. A second point stays in the fraction part and fails the digit check.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& d) {
        return d.size() <= 9 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // An empty side counts as digits and reads as zero, so "5." and ".5" both pass; only a text
    // with nothing on either side is refused here.
    if ((whole.empty() && part.empty()) || !digits(whole) || !digits(part))
        return false;
    std::int64_t seconds = 0, fraction = 0, scale = 1;
    for (char c : whole)
        seconds = seconds * 10 + (c - '0');
    for (char c : part) {
        fraction = fraction * 10 + (c - '0');
        scale *= 10;
    }
    // Adding half the divisor before the division rounds to the nearest tick, halves upwards. For
    // "0.25" the fraction is 25 and the scale 100, so a quarter of a second's ticks is added to
    // the whole seconds.
    ticks = seconds * vid_ticks_per_second + (fraction * vid_ticks_per_second * 2 + scale) / (2 * scale);
    return true;
}

}  // namespace

// Each pass takes the text up to the next comma and checks it against the clip before it. On
// failure the clips already read stay in the vector, so callers must go by the result. A trailing
// comma leaves an empty last piece, which has no dash and is refused.
bool video_parse_clips(const std::string& text, std::vector<video_clip>& clips, std::string& error)
{
    clips.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = part.find('-');
        video_clip c{};
        // The first dash splits the piece; a second one stays in the end's text and fails the
        // digit check, as does a minus sign.
        if (dash == std::string::npos || !parse_seconds(part.substr(0, dash), c.start) ||
            !parse_seconds(part.substr(dash + 1), c.end)) {
            error = "--clip takes START-END in seconds, e.g. 12-15.5 (several joined by commas): not \"" + part + "\"";
            return false;
        }
        if (c.end <= c.start) {
            error = "--clip " + part + ": the end must come after the start";
            return false;
        }
        // A clip may start exactly where the last one ended, since ends are exclusive: "1-2,2-3"
        // passes and "1-2,1.5-3" does not.
        if (!clips.empty() && c.start < clips.back().end) {
            error = "--clip " + part + ": the clips must be in order and must not overlap";
            return false;
        }
        clips.push_back(c);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool video_fit_clips(std::vector<video_clip>& clips, std::int64_t length, std::string& error)
{
    // The end the scene list prints (to the millisecond, rounded) is taken as the run's end.
    const std::int64_t slack = vid_ticks_per_second / 1000;
    for (video_clip& c : clips) {
        // The start gets no slack: it must lie strictly before the length, so a clip cut below
        // still holds at least one tick.
        const bool start_after = c.start >= length;
        if (start_after || c.end > length + slack) {
            char text[128];
            std::snprintf(text, sizeof text, "--clip %s at %.3f s, after the demo's end at %.3f s",
                          start_after ? "starts" : "ends", vid_ticks_to_seconds(start_after ? c.start : c.end),
                          vid_ticks_to_seconds(length));
            error = text;
            return false;
        }
        if (c.end > length)
            c.end = length;
    }
    return true;
}

// For a clip of 0.1 s at 25 fps the span is 2.5 seconds' worth of ticks, which rounds up to 3
// frames, at 0, 0.04 and 0.08 s. A clip whose start equals its end gives 0.
std::int64_t video_clip_frames(const video_clip& c, int fps)
{
    // Frames k with k / fps s < end - start: ceil((end - start) x fps / ticks per second).
    const std::int64_t span = (c.end - c.start) * fps;
    return (span + vid_ticks_per_second - 1) / vid_ticks_per_second;
}

void video_frames_start(video_frames& f, int fps, const std::vector<video_clip>& clips)
{
    f = video_frames{};
    f.fps = fps;
    f.clips = clips;
    for (const video_clip& c : clips)
        f.total += video_clip_frames(c, fps);
    // Clips without frames are passed over here and in video_frames_step, so while frames are
    // left, clip always names one that has some, and the functions below index it without a check.
    while (f.clip < f.clips.size() && video_clip_frames(f.clips[f.clip], fps) == 0)
        ++f.clip;
}

bool video_frames_left(const video_frames& f) { return f.done < f.total; }

bool video_frames_due_before(const video_frames& f, std::int64_t ticks)
{
    if (!video_frames_left(f))
        return false;
    // start + in_clip / fps s < ticks, in whole numbers.
    const video_clip& c = f.clips[f.clip];
    // Both sides are multiplied out by fps and the ticks per second, so no division rounds. At 25
    // fps, frame 3 of a clip lies at 0.12 s: with ticks exactly there the sides are equal and the
    // frame is not yet due.
    return f.in_clip * vid_ticks_per_second < (ticks - c.start) * f.fps;
}

std::int64_t video_frames_instant(const video_frames& f)
{
    // With no frame left this is the end of the last clip, or 0 when there are no clips.
    if (!video_frames_left(f))
        return f.clips.empty() ? 0 : f.clips.back().end;
    return f.clips[f.clip].start + f.in_clip * vid_ticks_per_second / f.fps;
}

// Call it only while video_frames_left holds: it reads the current clip unchecked. done counts
// over all clips, in_clip starts again at 0 with each one.
void video_frames_step(video_frames& f)
{
    ++f.done;
    if (++f.in_clip < video_clip_frames(f.clips[f.clip], f.fps))
        return;
    f.in_clip = 0;
    ++f.clip;
    while (f.clip < f.clips.size() && video_clip_frames(f.clips[f.clip], f.fps) == 0)
        ++f.clip;
}

void video_screen_start(video_screen& s, int width, int height)
{
    s.width = width;
    s.height = height;
    s.indices.assign(std::size_t(width) * std::size_t(height), 0);
    s.palette = {};
    s.changed = true;
    s.version = 1;
    // Versions start at 1 because video_screen_convert marks rows of a new buffer with 0, which
    // then differs from every row's version.
    s.row_version.assign(std::size_t(height), 1);
    s.palette_version = 1;
    s.tables_stale = true;
}

void video_screen_frame(video_screen& s, const std::uint8_t* frame, std::size_t row_bytes)
{
    const std::size_t w = std::size_t(s.width);
    // All rows changed by this frame share one new version, which s.version takes up only after
    // the loop.
    const std::uint32_t version = s.version + 1;
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* row = s.indices.data() + std::size_t(y) * w;
        const std::uint8_t* from = frame + std::size_t(y) * row_bytes;
        if (std::memcmp(row, from, w) != 0) {
            std::memcpy(row, from, w);
            s.row_version[std::size_t(y)] = version;
            s.changed = true;
        }
    }
    // changed may still be set from an earlier call. The version then moves on though no row took
    // it, which converts nothing extra, as buffers compare rows and not this counter.
    if (s.changed)
        s.version = version;
}

void video_screen_replace(video_screen& s, const std::uint8_t* frame, std::size_t row_bytes)
{
    const std::size_t w = std::size_t(s.width);
    for (int y = 0; y < s.height; ++y)
        std::memcpy(s.indices.data() + std::size_t(y) * w, frame + std::size_t(y) * row_bytes, w);
    s.version += 1;
    std::fill(s.row_version.begin(), s.row_version.end(), s.version);
    s.changed = true;
}

void video_screen_colour(video_screen& s, std::uint8_t index, const video_rgb& c)
{
    if (s.palette[index] != c) {
        s.palette[index] = c;
        s.changed = true;
        s.tables_stale = true;
        // The palette draws its versions from the same counter as the rows, so the two can be
        // compared to find the later change.
        s.palette_version = ++s.version;
    }
}

void video_screen_convert(video_screen& s, std::vector<std::uint32_t>& held, int scale, video_layout layout,
                          std::uint8_t* out)
{
    // The tables are built at most once per conversion, however many palette entries changed since
    // the last one.
    if (s.tables_stale) {
        video_tables_for(s.palette, s.tables);
        s.tables_stale = false;
    }
    // A row last changed at version 5 under a palette of version 7 wants 7, so a buffer holding it
    // at 5 converts it again.
    const auto wanted = [&s](int y) { return std::max(s.row_version[std::size_t(y)], s.palette_version); };
    // A buffer of unknown content, or a layout whose rows cannot be converted apart, takes the
    // whole screen in one call.
    if (held.size() != std::size_t(s.height) || !video_rows_apart(layout, scale)) {
        held.assign(std::size_t(s.height), 0);
        video_convert_rows(s.tables, s.indices.data(), s.width, s.height, 0, s.height, scale, layout, out);
    } else {
        // Neighbouring outdated rows go into one call. With held 3 3 5 5 and wanted 4 4 5 6, rows
        // 0 to 1 are converted together, row 2 is kept and row 3 gets its own call.
        for (int y = 0; y < s.height;) {
            if (held[std::size_t(y)] == wanted(y)) {
                ++y;
                continue;
            }
            int end = y + 1;
            while (end < s.height && held[std::size_t(end)] != wanted(end))
                ++end;
            video_convert_rows(s.tables, s.indices.data(), s.width, s.height, y, end, scale, layout, out);
            y = end;
        }
    }
    // held belongs to one buffer while changed belongs to the screen, so a buffer that missed
    // several frames still finds every row it lacks.
    for (int y = 0; y < s.height; ++y)
        held[std::size_t(y)] = wanted(y);
    s.changed = false;
}
