// video_ffmpeg.h -- Debian's ffmpeg found on PATH and run as a child in a process group of its own that
// ends with this process, its standard error kept to tell why it failed.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

// An ffmpeg run: its process group (the program and anything it starts) and what it said.
struct video_ffmpeg {
    pid_t pid = -1;
    int log_fd = -1;                    // its standard error: an anonymous file read when it has ended
    std::string log;
};

// Where ffmpeg is on PATH; empty when it is not there.
std::string video_ffmpeg_path();
// Whether an ffmpeg program is on PATH.
bool video_ffmpeg_found();

// Starts ffmpeg with args (its argv after the program's name) reading standard input from in_fd (-1:
// none) in a process group of its own that ends with this process; false with a message when it cannot.
bool video_ffmpeg_spawn(video_ffmpeg& f, const std::vector<std::string>& args, int in_fd, std::string& error);
// Waits for ffmpeg to end; its exit status (128 + a signal's number when one ended it). When stop is
// set meanwhile, its process group is killed at once and -1 is returned.
int video_ffmpeg_wait(video_ffmpeg& f, const volatile sig_atomic_t* stop);
// Ends ffmpeg's process group at once and reaps it.
void video_ffmpeg_kill(video_ffmpeg& f);
// The message for an ffmpeg run that ended with status: what failed, the status, the file size limit
// when SIGXFSZ ended it, and what ffmpeg said (log).
std::string video_ffmpeg_failure(const std::string& what, int status, const std::string& log);
