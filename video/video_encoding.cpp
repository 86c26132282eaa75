// video_encoding.cpp -- the codec and container each output's name takes, the threads pinned, the parts' NUT.
#include "video_encoding.h"

#include <algorithm>
#include <cctype>

const std::vector<std::string> video_bitexact = {"-fflags", "+bitexact"};

namespace {

std::string extension_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Tags that tell players the frames are BT.709 studio range, as video_ycbcr makes them.
const std::vector<std::string> bt709 = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                        "-color_trc",  "bt709", "-color_range",     "tv"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The H.264 and VP9 containers (.mp4, .mkv, .webm), whose parts can be joined; false when ext is none
// of them or lossless is not theirs.
bool joinable_encoding(const std::string& ext, bool lossless, video_encoding& e)
{
    const std::vector<std::string> h264 = joined(
        {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p"}, bt709);
    if (ext == "mp4" && !lossless) {
        e.container = "mp4";
        e.codec = joined(h264, {"-movflags", "+faststart"});
    } else if (ext == "mkv") {
        e.container = "matroska";
        if (lossless) {
            e.layout = video_layout::bgra;
            e.input_format = "bgr0";
            // H.264's lossless RGB: three times FFV1's speed on these frames, for a half larger file.
            e.codec = {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0"};
        } else {
            e.codec = h264;
        }
    } else if (ext == "webm" && !lossless) {
        e.container = "webm";
        e.codec = joined({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf",
                          "32", "-b:v", "0", "-pix_fmt", "yuv420p"},
                         bt709);
    } else {
        return false;
    }
    e.joinable = true;
    return true;
}

// The animations one encoder writes whole (.webp, .gif); false when ext is neither.
bool animation_encoding(const std::string& ext, bool lossless, video_encoding& e)
{
    if (ext == "webp") {
        e.container = "webp";
        e.layout = lossless ? video_layout::bgra : video_layout::yuv420p;
        e.codec = {"-c:v", "libwebp_anim", "-loop", "0"};
        if (lossless)
            e.codec.insert(e.codec.end(), {"-lossless", "1", "-compression_level", "6"});
        else
            e.codec.insert(e.codec.end(), {"-quality", "80"});
    } else if (ext == "gif") {
        // The demo's frames have at most 256 colours: GIF keeps them exactly, with or without --lossless.
        e.container = "gif";
        e.layout = video_layout::pal8;
        e.codec = {"-c:v", "gif", "-loop", "0"};
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool video_encoding_for(const std::string& path, bool lossless, video_encoding& e, std::string& error)
{
    const std::string ext = extension_of(path);
    e = video_encoding{};
    e.extension = ext;
    if (!joinable_encoding(ext, lossless, e) && !animation_encoding(ext, lossless, e)) {
        if (ext == "mp4" || ext == "webm")
            error = "--lossless writes lossless RGB H.264 in Matroska (.mkv), lossless WebP (.webp) or GIF (.gif), not ." +
                    ext;
        else
            error = "cannot tell the format from the name " + path + ": give it .mp4, .mkv, .webm, .webp or .gif";
        return false;
    }
    e.codec = joined(e.codec, video_bitexact);
    if (e.input_format.empty())
        e.input_format = video_layout_name(e.layout);
    return true;
}

int video_encoder_threads(int jobs, int scale)
{
    // Sixteen threads among the encoders, as one encoder alone keeps no more busy at these frame
    // sizes; fewer for large frames, since each thread holds frames of its own (x264 at 6400 x 4800:
    // about 150 MB a thread).
    const int most = std::max(2, 64 / (scale * scale));
    return std::max(1, std::min(16 / jobs, most));
}

void video_encoding_pin_threads(video_encoding& e, int jobs, int scale)
{
    e.codec.insert(e.codec.end(), {"-threads", std::to_string(video_encoder_threads(jobs, scale))});
}

video_encoding video_part_encoding(const video_encoding& e)
{
    video_encoding part = e;
    part.container = "nut";
    part.extension = "nut";
    part.codec.clear();
    for (std::size_t i = 0; i < e.codec.size(); ++i) {
        if (e.codec[i] == "-movflags" && i + 1 < e.codec.size())
            ++i;
        else
            part.codec.push_back(e.codec[i]);
    }
    return part;
}
