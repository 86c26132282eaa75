// decoded_frames.h -- a video decoded back frame by frame at a fixed rate, by two decoders: ffmpeg
// (through a pipe, resampled to the rate) and giflib (a GIF's images painted in turn, each shown for its
// delay), and a check that feeds every expected frame to both.
#pragma once

#include <gif_lib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export_support.h"

// ffmpeg's frames at fps, 8-bit red, green, blue.
struct ffmpeg_frames {
    std::FILE* pipe = nullptr;
    std::size_t frame_bytes = 0;
    ffmpeg_frames(const std::string& path, int width, int height, int fps)
        : frame_bytes(std::size_t(width) * std::size_t(height) * 3)
    {
        pipe = ::popen(("ffmpeg -v error -i '" + path + "' -vf fps=" + std::to_string(fps) +
                        " -f rawvideo -pix_fmt rgb24 -")
                           .c_str(),
                       "r");
    }
    ~ffmpeg_frames()
    {
        if (pipe != nullptr)
            ::pclose(pipe);
    }
    bool next(std::string& rgb)
    {
        rgb.resize(frame_bytes);
        return pipe != nullptr && std::fread(rgb.data(), 1, frame_bytes, pipe) == frame_bytes;
    }
};

// giflib's reading of a GIF at fps: frame k shows the canvas after every image that starts (the sum of
// the delays before it, in hundredths) at or before k / fps s.
struct gif_frames {
    GifFileType* file = nullptr;
    int fps;
    std::string canvas;
    std::int64_t k = 0;                 // the next frame
    std::int64_t shown_until = 0;       // where the image painted last stops showing, in hundredths
    int delay = 0;                      // the delay the next image takes
    std::string error;
    gif_frames(const std::string& path, int rate) : fps(rate)
    {
        int code = 0;
        file = DGifOpenFileName(path.c_str(), &code);
        if (file == nullptr)
            error = GifErrorString(code);
        else
            canvas.assign(std::size_t(file->SWidth) * std::size_t(file->SHeight) * 3, '\0');
    }
    ~gif_frames()
    {
        int code = 0;
        if (file != nullptr)
            DGifCloseFile(file, &code);
    }
    // Paints the next image; false at the end or on an error.
    bool paint()
    {
        GifRecordType type;
        for (;;) {
            if (DGifGetRecordType(file, &type) != GIF_OK)
                return fail();
            if (type == TERMINATE_RECORD_TYPE)
                return false;
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(file, &code, &block) != GIF_OK)
                    return fail();
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                    GraphicsControlBlock gcb;
                    DGifExtensionToGCB(block[0], block + 1, &gcb);
                    if (gcb.DisposalMode != DISPOSE_DO_NOT || gcb.TransparentColor != NO_TRANSPARENT_COLOR) {
                        error = "an image that does not simply stay";
                        return false;
                    }
                    delay = gcb.DelayTime;
                }
                while (block != nullptr)
                    if (DGifGetExtensionNext(file, &block) != GIF_OK)
                        return fail();
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE)
                continue;
            if (DGifGetImageDesc(file) != GIF_OK)
                return fail();
            const GifImageDesc& d = file->Image;
            const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : file->SColorMap;
            if (map == nullptr || d.Interlace || d.Left + d.Width > file->SWidth || d.Top + d.Height > file->SHeight) {
                error = "an image without colours, interlaced or off the screen";
                return false;
            }
            std::vector<GifPixelType> line(std::size_t(d.Width));
            for (int y = 0; y < d.Height; ++y) {
                if (DGifGetLine(file, line.data(), d.Width) != GIF_OK)
                    return fail();
                // Through a raw pointer: the sanitizers' build checks every string index.
                char* to = canvas.data() + (std::size_t(d.Top + y) * std::size_t(file->SWidth) + std::size_t(d.Left)) * 3;
                for (const GifPixelType code : line) {
                    if (code >= map->ColorCount) {
                        error = "a code past its colour table";
                        return false;
                    }
                    const GifColorType& c = map->Colors[code];
                    to[0] = char(c.Red);
                    to[1] = char(c.Green);
                    to[2] = char(c.Blue);
                    to += 3;
                }
            }
            shown_until += delay;
            delay = 0;
            return true;
        }
    }
    bool fail()
    {
        error = GifErrorString(file->Error);
        return false;
    }
    bool next(std::string& rgb)
    {
        if (file == nullptr)
            return false;
        // Frame k starts at k x 100 / fps hundredths: it shows the last image starting at or before then.
        while (k * 100 >= shown_until * fps)
            if (!paint())
                return false;
        ++k;
        rgb = canvas;
        return true;
    }
};

// Feeds each expected frame to a decoder of each kind and counts the frames that differ.
struct decoded_check {
    std::string name;
    ffmpeg_frames ffmpeg;
    std::unique_ptr<gif_frames> gif;    // GIFs only
    int width;
    std::int64_t frames = 0, wrong_ffmpeg = 0, wrong_gif = 0, missing = 0;
    std::string first_wrong;
    decoded_check(const std::string& path, int w, int h, int fps, bool is_gif)
        : name(path), ffmpeg(path, w, h, fps), width(w)
    {
        if (is_gif)
            gif = std::make_unique<gif_frames>(path, fps);
    }
    void expect(const std::string& rgb, std::int64_t ticks)
    {
        std::string got;
        const auto compare = [&](const char* decoder, bool read, std::int64_t& wrong) {
            if (!read) {
                ++missing;
                return;
            }
            if (got != rgb) {
                ++wrong;
                if (first_wrong.empty())
                    first_wrong = std::string(decoder) + ": frame " + std::to_string(frames) + " at " +
                                  seconds_text(ticks) + " s, " + first_difference(got, rgb, width);
            }
        };
        compare("ffmpeg", ffmpeg.next(got), wrong_ffmpeg);
        if (gif)
            compare("giflib", gif->next(got), wrong_gif);
        ++frames;
    }
    // No frame differs, none is missing and none is left over.
    void verify()
    {
        std::string rest;
        EXPECT_EQ(missing, 0) << name << ": frames missing";
        EXPECT_FALSE(ffmpeg.next(rest)) << name << ": ffmpeg decodes more than " << frames << " frames";
        EXPECT_EQ(wrong_ffmpeg, 0) << name << ": " << wrong_ffmpeg << " of " << frames
                                   << " frames wrong as ffmpeg decodes them; " << first_wrong;
        if (gif) {
            EXPECT_FALSE(gif->next(rest)) << name << ": giflib decodes more than " << frames << " frames";
            EXPECT_EQ(gif->error, "") << name;
            EXPECT_EQ(wrong_gif, 0) << name << ": " << wrong_gif << " of " << frames
                                    << " frames wrong as giflib decodes them; " << first_wrong;
        }
    }
};
