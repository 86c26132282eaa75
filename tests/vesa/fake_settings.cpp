// fake_settings.cpp -- the reader's contract as the mode set relies on it: use_crtc is 1 only for an
// opened file with timings on a controller of version 30 or more; 1 when the file does not open.
#include "fake_settings.h"

fake_settings_file fake_settings;

int vid_read_settings(const char*, crtc_block& block)
{
    ++fake_settings.calls;
    vid_settings.use_crtc = 1;
    if (!fake_settings.opens) {
        vid_settings.use_crtc = 0;
        return 1;
    }
    if (vid_info.version < 30 || !fake_settings.timings)
        vid_settings.use_crtc = 0;
    if (fake_settings.use_lfb >= 0)
        vid_settings.use_lfb = fake_settings.use_lfb != 0 ? 1 : 0;
    block = fake_settings.block;
    return 0;
}
