// video_output.h -- a file written under a short temporary name in its output's folder, renamed to its
// own name only when whole; and the sweep of what killed exports left there.
#pragma once

#include <string>

// A file being written under a short temporary name in its folder, renamed to its own when whole.
struct video_output {
    std::string final_path;             // as given
    std::string temp_path;              // absolute; empty once renamed or removed
    int lock_fd = -1;                   // the temporary file, held locked while this export lives
};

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
// Closes fd if it is open and marks it closed (-1).
void video_close_fd(int& fd);
