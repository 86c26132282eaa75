// tribute_pc_main.cpp -- the entry of tribute-pc: the simulated PC powered on from its options, then
// the demo in its tribute-dos form.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "pc.h"

namespace {

// The demo may end the process itself (gfx_init's exits, all with a failure status): the recording is
// completed then too.
void end_recording_at_exit()
{
    std::string error;
    if (!pc_end_recording(error))
        std::fprintf(stderr, "tribute-pc: %s\n", error.c_str());
}

}  // namespace

int main()
{
    pc_options options;
    std::string error;
    if (!pc_options_from_environment(options, error) || !pc_power_on(options, error)) {
        std::fprintf(stderr, "tribute-pc: %s\n", error.c_str());
        return 2;
    }
    std::atexit(end_recording_at_exit);
    const int status = demo_main();
    if (!pc_end_recording(error)) {
        std::fprintf(stderr, "tribute-pc: %s\n", error.c_str());
        return status != 0 ? status : 1;
    }
    return status;
}
