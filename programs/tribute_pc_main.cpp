// tribute_pc_main.cpp -- the entry of tribute-pc: the simulated PC powered on from its options, then the demo in its tribute-dos form.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "pc.h"

int main()
{
    pc_options options;
    std::string error;
    if (!pc_options_from_environment(options, error) || !pc_power_on(options, error)) {
        std::fprintf(stderr, "tribute-pc: %s\n", error.c_str());
        return 2;
    }
    // The demo may end the process itself (gfx_init's exits); the recording is completed either way.
    std::atexit(pc_power_off_at_exit);
    return demo_main();
}
