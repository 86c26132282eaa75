// fake_settings.h -- a stand-in for the settings-file reader, so that mode-set tests choose what the
// file says (its result, its switches and timings) without writing files.
#pragma once

#include "vid.h"

struct fake_settings_file {
    bool opens = false;          // false: the reader returns 1 as for an empty name
    bool timings = false;        // the file holds complete timings (set_crtc = 1)
    int use_lfb = -1;            // -1: the file does not change use_lfb
    crtc_block block{};          // the block the timings yield
    int calls = 0;
};
extern fake_settings_file fake_settings;
