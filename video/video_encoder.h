// video_encoder.h -- Debian's ffmpeg as a child process fed raw frames through a pipe, writing to a
// temporary name beside the output that becomes the output only when ffmpeg has finished it.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "video_convert.h"

// What the output's name and --lossless choose: container, codec and the raw layout fed to it.
struct video_encoding {
    std::string container;              // ffmpeg's -f
    video_layout layout = video_layout::yuv420p;
    std::string input_format;           // ffmpeg's -pix_fmt of the raw input
    std::vector<std::string> codec;     // output options
};

// The encoding of an output named path (.mp4, .mkv, .webm, .webp, .gif); false with a message when
// the name or the combination is not one it writes.
bool video_encoding_for(const std::string& path, bool lossless, video_encoding& e, std::string& error);

struct video_page_free {
    void operator()(std::uint8_t* p) const;
};

// One frame buffer of the ring: pages handed to the pipe stay untouched until the reader has them.
struct video_buffer {
    std::unique_ptr<std::uint8_t, video_page_free> bytes;   // page-aligned
    std::uint64_t spliced_end = 0;      // stream offset just past its last hand-over; 0: never handed over
};

struct video_encoder {
    pid_t pid = -1;                     // ffmpeg; -1 when writing raw frames to a file
    int out_fd = -1;                    // the pipe to ffmpeg, or the raw file
    bool splice = false;                // out_fd is a pipe: frames are handed over by reference
    std::size_t pipe_capacity = 0;
    std::string final_path, temp_path;  // temp_path is removed unless finished
    int log_fd = -1;                    // ffmpeg's standard error
    std::thread log_reader;
    std::string log;
    std::size_t frame_bytes = 0;
    std::vector<video_buffer> ring;
    std::size_t current = 0;            // the buffer holding the latest frame
    std::uint64_t written = 0;          // bytes handed to out_fd
    std::uint64_t frames = 0;
};

// The temporary name beside path that a file is written under until it is whole.
std::string video_temp_name_for(const std::string& path);
// Whether an ffmpeg program is on PATH.
bool video_ffmpeg_found();
// Starts ffmpeg reading width x height raw frames at fps into a temporary file beside path; false with
// a message when the output cannot be created or ffmpeg cannot be started.
bool video_encoder_start(video_encoder& v, const video_encoding& e, const std::string& path, int width, int height,
                         int fps, std::string& error);
// Writes the raw frames themselves to path ("-": standard output) instead, for measurements.
bool video_encoder_start_raw(video_encoder& v, const std::string& path, std::size_t frame_bytes, std::string& error);
// A buffer of frame_bytes for the next frame that differs from the last; it becomes the current one.
std::uint8_t* video_encoder_next_buffer(video_encoder& v);
// Sends the current buffer as the next frame; false with a message when the reader has gone.
bool video_encoder_write(video_encoder& v, std::string& error);
// Ends the input, waits for ffmpeg and renames the finished file to its name; false with a message
// (and nothing left under either name) when ffmpeg failed, or when stop was set meanwhile (an
// interruption: ffmpeg is stopped and its file removed).
bool video_encoder_finish(video_encoder& v, const volatile sig_atomic_t& stop, std::string& error);
// Stops ffmpeg at once and removes what it wrote (after a failure or an interruption).
void video_encoder_abandon(video_encoder& v);
