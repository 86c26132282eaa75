// video_encoder.h -- raw frames fed to ffmpeg through a pipe (or written raw to a file) from a ring of
// page-aligned buffers handed over by reference, the output renamed into place when ffmpeg has finished it.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video_encoding.h"
#include "video_ffmpeg.h"
#include "video_output.h"

struct video_page_free {
    void operator()(std::uint8_t* p) const;
};

// One frame buffer of the ring: pages handed to the pipe stay untouched until the reader has them.
struct video_buffer {
    std::unique_ptr<std::uint8_t, video_page_free> bytes;   // page-aligned
    std::uint64_t spliced_end = 0;      // stream offset just past its last hand-over; 0: never handed over
};

// Frames of the ring at most: the one being filled, the one in the pipe, one spare.
constexpr std::size_t video_ring_most = 3;

struct video_encoder {
    video_ffmpeg ffmpeg;                // pid -1 when writing raw frames
    int out_fd = -1;                    // the pipe to ffmpeg, or the raw file
    bool owns_fd_mode = false;          // out_fd is this program's own pipe, set not to block
    bool splice = false;                // out_fd is a pipe: frames are handed over by reference
    std::size_t pipe_capacity = 0;
    video_output output;                // empty final_path: standard output
    const volatile sig_atomic_t* stop = nullptr;   // set by a signal: every wait gives up
    std::size_t frame_bytes = 0;
    std::vector<video_buffer> ring;
    std::size_t current = 0;            // the buffer holding the latest frame
    std::uint64_t written = 0;          // bytes handed to out_fd
    std::uint64_t frames = 0;
};

// Starts ffmpeg reading width x height raw frames at fps into a temporary file beside path; false with
// a message when the output cannot be created or ffmpeg cannot be started. stop ends every wait.
bool video_encoder_start(video_encoder& v, const video_encoding& e, const std::string& path, int width, int height,
                         int fps, const volatile sig_atomic_t* stop, std::string& error);
// Writes the raw frames themselves to path ("-": standard output as it is) instead, through a
// temporary name renamed when whole.
bool video_encoder_start_raw(video_encoder& v, const std::string& path, std::size_t frame_bytes,
                             const volatile sig_atomic_t* stop, std::string& error);
// A buffer of frame_bytes for the next frame that differs from the last; it becomes the current one.
// Null (with a message) when memory runs short.
std::uint8_t* video_encoder_next_buffer(video_encoder& v, std::string& error);
// Sends the current buffer as the next frame; false with a message when the reader has gone or stop
// was set.
bool video_encoder_write(video_encoder& v, std::string& error);
// Ends the input, waits for ffmpeg and renames the finished file to its name; false with a message
// (and nothing left under either name) when ffmpeg failed or wrote nothing, or when stop was set
// meanwhile (ffmpeg is stopped and its file removed).
bool video_encoder_finish(video_encoder& v, std::string& error);
// Stops ffmpeg at once and removes what it wrote (after a failure or an interruption).
void video_encoder_abandon(video_encoder& v);
