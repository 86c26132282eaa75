// video_encoding.h -- what ffmpeg is asked to write for an output's name: container, codec, the raw
// layout fed to it, its threads pinned, and the same codec in NUT for parts to be joined.
#pragma once

#include <string>
#include <vector>

#include "video_convert.h"

// What the output's name and --lossless choose: container, codec and the raw layout fed to it.
struct video_encoding {
    std::string container;              // ffmpeg's -f
    std::string extension;              // the name's own, lower case: parts to be joined are named with it
    video_layout layout = video_layout::yuv420p;
    std::string input_format;           // ffmpeg's -pix_fmt of the raw input
    std::vector<std::string> codec;     // output options
    bool joinable = false;              // parts encoded apart can be joined without encoding again
};

// The encoding of an output named path (.mp4, .mkv, .webm, .webp, .gif); false with a message when
// the name or the combination is not one it writes.
bool video_encoding_for(const std::string& path, bool lossless, video_encoding& e, std::string& error);

// Pins the encoder's threads for jobs encoders at once of frames at scale: the bytes depend on the
// thread count, which then depends on these two alone and not on the machine.
void video_encoding_pin_threads(video_encoding& e, int jobs, int scale);
// The threads video_encoding_pin_threads gives each encoder.
int video_encoder_threads(int jobs, int scale);

// The encoding of a part to be joined into e's container: the same codec in NUT, whose time base is the
// frame rate itself, so that the join lays every frame at the very time one encoder gives it (Matroska's
// milliseconds would round each part's times twice).
video_encoding video_part_encoding(const video_encoding& e);

// The muxer's options that leave out its version and draw no random identifiers, so that the same
// frames give the same bytes; every encoding and the join end with them.
extern const std::vector<std::string> video_bitexact;
