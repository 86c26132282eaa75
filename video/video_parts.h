// video_parts.h -- an export cut into parts at frame boundaries, each part encoded by its own process
// and ffmpeg at the same time, the parts joined without encoding again.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video_encoding.h"
#include "video_frames.h"
#include "video_sources.h"

constexpr int video_jobs_most = 64;

// Encoders at once by default for frames at scale: one per processor this process may run on, at most
// 16 (more gain nothing on a run of this length), fewer for large frames (each encoder holds frames of
// its own: one at scale 8). The file depends on the number: name it where the same bytes matter.
int video_jobs_default(int scale);

// The memory one encoder of e's frames at scale takes, with the threads jobs encoders give it: its
// process (the exporter's frame buffers) and its ffmpeg, as measured at each scale with some room.
std::uint64_t video_encoder_memory(const video_encoding& e, int jobs, int scale);
// The memory this machine has for the encoders: MemAvailable of meminfo (a file in /proc/meminfo's
// form; "/proc/meminfo" for the machine's own), else the free pages sysconf counts; 0 when neither says.
std::uint64_t video_memory_available(const char* meminfo = "/proc/meminfo");
// How many of jobs encoders of per_encoder bytes each may run at once in nine tenths of available
// bytes: jobs when they fit or when available is not known (0), else fewer, never less than one.
int video_jobs_at_once(int jobs, std::uint64_t per_encoder, std::uint64_t available);

// Where the export is cut: frame numbers of all clips' frames taken in order, from 0 to f.total, each
// part at least a second of frames long. Two parts a job, so that an encoder that finishes early takes
// another; a cut moves to a scene's first frame within a quarter of a part, where the picture changes
// anyway. The same frames, scenes and jobs give the same cuts.
std::vector<std::int64_t> video_parts_cuts(const video_frames& f, const std::vector<video_scene_start>& scenes,
                                           int jobs);

// What a part's process tells the one that joins, in memory they share.
struct video_part_progress {
    volatile std::int64_t done;         // frames of the part sent to its ffmpeg
    volatile pid_t ffmpeg_group;        // its ffmpeg's process group while it runs, 0 once reaped
    double own_seconds;                 // its processor time, without its ffmpeg's
    int buffers;                        // frame buffers it used
    std::int64_t conversions;           // frames it converted
    char error[4096];                   // why it failed, when it did
};

struct video_parts_plan {
    int jobs = 1;
    int fps = 70;
    std::string extension;              // the parts' names end with it
    std::vector<std::int64_t> cuts;
};

// Encodes the frames [first, last) into path, telling shared how far it has got; 0 or the exit status.
using video_part_encoder =
    std::function<int(std::int64_t first, std::int64_t last, const std::string& path, video_part_progress& shared)>;
// Told now and then while the parts are encoded: frames done of all parts, parts being encoded.
using video_parts_teller = std::function<void(std::int64_t done, int running)>;

struct video_parts_result {
    double own_seconds = 0;             // the parts' processes' processor time, without ffmpeg's
    int buffers = 0;                    // the most a part used
    std::int64_t conversions = 0;
};

// Encodes every part with encode, at most plan.jobs at once, each in a process of its own that ends
// with this one, into a hidden folder beside path; then joins them into path. False with a message
// (nothing left under path's name, the folder removed) when a part or the join fails or stop is set.
bool video_parts_encode(const video_parts_plan& plan, const video_encoding& e, const std::string& path,
                        const video_part_encoder& encode, const video_parts_teller& tell,
                        const volatile sig_atomic_t* stop, video_parts_result& result, std::string& error);
