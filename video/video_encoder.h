// video_encoder.h -- Debian's ffmpeg as a child process fed raw frames through a pipe, writing to a
// temporary name beside the output that becomes the output only when ffmpeg has finished it.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <memory>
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

struct video_page_free {
    void operator()(std::uint8_t* p) const;
};

// One frame buffer of the ring: pages handed to the pipe stay untouched until the reader has them.
struct video_buffer {
    std::unique_ptr<std::uint8_t, video_page_free> bytes;   // page-aligned
    std::uint64_t spliced_end = 0;      // stream offset just past its last hand-over; 0: never handed over
};

// A file being written under a short temporary name in its folder, renamed to its own when whole.
struct video_output {
    std::string final_path;             // as given
    std::string temp_path;              // absolute; empty once renamed or removed
    int lock_fd = -1;                   // the temporary file, held locked while this export lives
};

// An ffmpeg run: its process group (the program and anything it starts) and what it said.
struct video_ffmpeg {
    pid_t pid = -1;
    int log_fd = -1;                    // its standard error: an anonymous file read when it has ended
    std::string log;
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

// Where ffmpeg is on PATH; empty when it is not there.
std::string video_ffmpeg_path();
// Whether an ffmpeg program is on PATH.
bool video_ffmpeg_found();

// Claims a temporary name for path in its folder (".tvXXXXXX.tmp", short enough beside any name the
// folder can hold); false with a message when the folder cannot take a file or path is a folder.
// What exports that were killed left in that folder is removed first (video_remove_abandoned).
bool video_output_claim(video_output& o, const std::string& path, std::string& error);
// Takes the lock that marks the temporary file or folder fd, just made under path, as this export's
// while fd stays open (processes forked meanwhile share it); false when path no longer names what fd
// holds (an export's sweep removed it before the lock was taken), so that another name is made.
bool video_temporary_hold(int fd, const std::string& path);
// Removes the temporary files (".tvXXXXXX.tmp") and part folders (".tvdXXXXXX") in folder that no
// export holds: this user's, of an export ended by SIGKILL or a crash. An export holds each of its
// own locked for as long as one of its processes lives, so one that can be locked has no owner left.
void video_remove_abandoned(const std::string& folder);
// Renames the finished temporary file to the output's name; false with a message (the temporary file
// removed) when it is empty or missing or cannot be renamed. A symlink under the name is replaced.
bool video_output_commit(video_output& o, std::string& error);
// Removes the temporary file, if any.
void video_output_abandon(video_output& o);
// The removal for a handler that must not allocate: the temporary name, or null.
const char* video_output_pending(const video_output& o);

// Starts ffmpeg with args (its argv after the program's name) reading standard input from in_fd (-1:
// none) in a process group of its own that ends with this process; false with a message when it cannot.
bool video_ffmpeg_spawn(video_ffmpeg& f, const std::vector<std::string>& args, int in_fd, std::string& error);
// Waits for ffmpeg to end; its exit status (128 + a signal's number when one ended it). When stop is
// set meanwhile, its process group is killed at once and -1 is returned.
int video_ffmpeg_wait(video_ffmpeg& f, const volatile sig_atomic_t* stop);
// Ends ffmpeg's process group at once and reaps it.
void video_ffmpeg_kill(video_ffmpeg& f);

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

// One part of a joined output: its file and its length in frames.
struct video_part {
    std::string path;
    std::int64_t frames = 0;
};
// Joins parts encoded apart with e into path without encoding them again, each part's timestamps
// laid after the last's frames at fps; false with a message (nothing left under path's name) when not.
bool video_join_parts(const video_encoding& e, const std::vector<video_part>& parts, int fps,
                      const std::string& list_path, const std::string& path, const volatile sig_atomic_t* stop,
                      std::string& error);
