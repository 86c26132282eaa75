// video_join.h -- parts encoded apart joined into one output by ffmpeg's concat demuxer, without
// encoding them again.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "video_encoding.h"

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
