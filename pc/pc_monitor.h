// pc_monitor.h -- the monitor: at the end of each vertical retrace it scans out the visible frame, and a
// frame whose pixels or shown colours differ from the last one goes to the recorder and the window.
#pragma once

#include <cstdint>

// Scans out at a retrace end (called by the clock when one passes and something may have changed).
void pc_scan_out(std::uint64_t at_ns);
// The mode on display changed: the next scanout starts afresh.
void pc_display_changed();
// Something the monitor shows may have changed (video memory, the DAC) at the machine's time.
void pc_mark_changed();
