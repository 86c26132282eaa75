// sdl_run_test.cpp -- the whole demo through the SDL back-end with every SDL call written down: the
// unpaced back-end's exact call sequence, and the paced one's frames and palettes, in virtual time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "demo.h"
#include "sdl_calls.h"

namespace {

struct run_log {
    std::vector<std::string> calls;
    std::vector<sdl_shown> flips;
    std::vector<std::uint64_t> delay_palettes;
    int status = -1;
};

// Runs demo_main in a child, so that the demo's state starts as the program loads it, and reads
// back what the child's SDL calls were.
run_log run_demo(void (*prepare)())
{
    const std::string path = ::testing::TempDir() + "tribute_sdl_run_" + std::to_string(getpid());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        sdl_calls_skip_delays = true;
        prepare();
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        const int status = demo_main();
        std::ofstream out(path);
        out << status << '\n' << sdl_calls.size() << '\n';
        for (const std::string& l : sdl_calls)
            out << l << '\n';
        out << sdl_flips.size() << '\n';
        for (const sdl_shown& f : sdl_flips)
            out << f.frame_hash << ' ' << f.palette_hash << '\n';
        out << sdl_delay_palettes.size() << '\n';
        for (std::uint64_t p : sdl_delay_palettes)
            out << p << '\n';
        out.close();
        (void)quiet;
        std::_Exit(out ? 0 : 3);
    }
    int child_status = 0;
    waitpid(child, &child_status, 0);
    run_log log;
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0) << "child status " << child_status;
    std::ifstream in(path);
    std::size_t n = 0;
    in >> log.status >> n;
    in.ignore();
    log.calls.resize(n);
    for (std::string& l : log.calls)
        std::getline(in, l);
    in >> n;
    log.flips.resize(n);
    for (sdl_shown& f : log.flips)
        in >> f.frame_hash >> f.palette_hash;
    in >> n;
    log.delay_palettes.resize(n);
    for (std::uint64_t& p : log.delay_palettes)
        in >> p;
    std::remove(path.c_str());
    return log;
}

std::size_t count_of(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::size_t n = 0;
    for (const std::string& l : calls)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST(SdlRun, TodaysSequence)
{
    const run_log log = run_demo([] {});
    EXPECT_EQ(log.status, 0);
    std::printf("calls %zu hash %llu flips %zu setcolors %zu delays %zu\n", log.calls.size(),
                (unsigned long long)sdl_calls_hash(log.calls), count_of(log.calls, "SDL_Flip"),
                count_of(log.calls, "SDL_SetColors"), count_of(log.calls, "SDL_Delay"));
    for (std::size_t i = 0; i < 30 && i < log.calls.size(); ++i)
        std::printf("%s\n", log.calls[i].c_str());
    for (std::size_t i = log.calls.size() - 5; i < log.calls.size(); ++i)
        std::printf("%s\n", log.calls[i].c_str());
}

}  // namespace
