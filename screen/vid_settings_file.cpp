// vid_settings_file.cpp -- the video settings file reader shared by both back-ends.
#include "vid.h"

int vid_read_line(char* buffer, std::FILE* file)
{
    (void)buffer;
    (void)file;
    return 0;
}

int vid_read_settings(const char* path, crtc_block& block)
{
    (void)path;
    (void)block;
    vid_settings.use_crtc = 0;
    return 1;
}
