// sdl_run_test.cpp -- the SDL back-end with every SDL call written down: the unpaced back-end's exact
// call sequence over a whole run, the paced one's frames and palettes over a whole run in virtual time,
// and the paced one's deadlines against a fake clock.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "demo.h"
#include "gfx.h"
#include "sdl_backend.h"
#include "sdl_calls.h"
#include "sdl_pacing.h"
#include "sdl_stop.h"
#include "vid.h"

namespace {

// A clock that stands still until the back-end sleeps: each sleep moves it to its end and notes it,
// with the palette SDL holds while it lasts.
struct fake_sleep {
    std::int64_t until_ns;
    std::uint64_t palette_hash;
};
const sdl_clock real_clock = sdl_pacing_clock;
std::int64_t fake_now_ns = 0;
std::vector<fake_sleep> fake_sleeps;

// A stall (the process stopped, the machine suspended) that the next sleep runs into: it wakes this late.
std::int64_t fake_stall_ns = 0;

// When set, the window system asks for a repaint during every sleep (the window uncovered): each
// expose is noted with the paints made before it and the time its sleep began, the earliest it came.
bool expose_every_sleep = false;
struct fake_expose {
    std::size_t paints_before;
    std::int64_t at_ns;
};
std::vector<fake_expose> fake_exposes;

std::int64_t fake_now() { return fake_now_ns; }
void fake_sleep_until(std::int64_t t)
{
    fake_sleeps.push_back({t, sdl_palette_hash()});
    if (expose_every_sleep) {
        fake_exposes.push_back({sdl_paints.size(), fake_now_ns});
        SDL_Event expose{};
        expose.type = SDL_VIDEOEXPOSE;
        SDL_PushEvent(&expose);
    }
    fake_now_ns = std::max(fake_now_ns, t) + fake_stall_ns;
    fake_stall_ns = 0;
}

void use_fake_clock(std::int64_t start_ns)
{
    fake_now_ns = start_ns;
    fake_sleeps.clear();
    sdl_pacing_clock = {fake_now, fake_sleep_until};
    sdl_calls_now = fake_now;
}

// Tick t of a timeline started at origin, in nanoseconds, worked out here on its own.
std::int64_t at_tick(std::int64_t origin, std::int64_t t) { return origin + t * 1000000000 / 70000; }

struct run_log {
    std::vector<std::string> calls;
    std::vector<sdl_shown> flips;
    std::vector<std::uint64_t> delay_palettes;
    std::vector<fake_sleep> sleeps;
    std::vector<sdl_paint> paints;
    std::vector<fake_expose> exposes;
    int status = -1;
};

// Runs demo_main in a child, so that the demo's state starts as the program loads it, with SDL's
// dummy driver and SDL_Delay not waiting, and reads back what the child's SDL calls were.
run_log run_demo(sdl_pacing_mode mode, bool exposed = false)
{
    const std::string path = ::testing::TempDir() + "tribute_sdl_run_" + std::to_string(getpid());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        sdl_calls_skip_delays = true;
        sdl_pacing = mode;
        expose_every_sleep = exposed;
        use_fake_clock(1000000000);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::_Exit(4);
        const int status = demo_main();
        std::ofstream out(path);
        out << status << '\n' << sdl_calls.size() << '\n';
        for (const std::string& l : sdl_calls)
            out << l << '\n';
        out << sdl_flips.size() << '\n';
        for (const sdl_shown& f : sdl_flips)
            out << f.frame_hash << ' ' << f.palette_hash << ' ' << f.at_ns << '\n';
        out << sdl_delay_palettes.size() << '\n';
        for (std::uint64_t p : sdl_delay_palettes)
            out << p << '\n';
        out << fake_sleeps.size() << '\n';
        for (const fake_sleep& s : fake_sleeps)
            out << s.until_ns << ' ' << s.palette_hash << '\n';
        out << sdl_paints.size() << '\n';
        for (const sdl_paint& p : sdl_paints)
            out << p.kind << ' ' << p.shown.frame_hash << ' ' << p.shown.palette_hash << ' ' << p.shown.at_ns << '\n';
        out << fake_exposes.size() << '\n';
        for (const fake_expose& e : fake_exposes)
            out << e.paints_before << ' ' << e.at_ns << '\n';
        out.close();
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
        in >> f.frame_hash >> f.palette_hash >> f.at_ns;
    in >> n;
    log.delay_palettes.resize(n);
    for (std::uint64_t& p : log.delay_palettes)
        in >> p;
    in >> n;
    log.sleeps.resize(n);
    for (fake_sleep& s : log.sleeps)
        in >> s.until_ns >> s.palette_hash;
    in >> n;
    log.paints.resize(n);
    for (sdl_paint& p : log.paints)
        in >> p.kind >> p.shown.frame_hash >> p.shown.palette_hash >> p.shown.at_ns;
    in >> n;
    log.exposes.resize(n);
    for (fake_expose& e : log.exposes)
        in >> e.paints_before >> e.at_ns;
    EXPECT_TRUE(in) << "the child's record is cut short";
    std::remove(path.c_str());
    return log;
}

bool starts_with(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

std::size_t count_of(const std::vector<std::string>& calls, const char* prefix)
{
    return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& l) { return starts_with(l, prefix); }));
}

// The calls of the video-library contract alone: the stop handling's event reads and the caption are
// set apart (they come in both modes).
std::vector<std::string> contract_calls(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const std::string& l : calls)
        if (!starts_with(l, "SDL_PollEvent") && !starts_with(l, "SDL_WM_SetCaption"))
            kept.push_back(l);
    return kept;
}

// The whole runs the tests compare, each made once in a process when a test first asks for it (CTest
// runs every test in a process of its own).
class SdlWholeRun : public ::testing::Test {
protected:
    static const run_log& unpaced()
    {
        static const run_log log = run_demo(sdl_pacing_mode::none);
        return log;
    }
    static const run_log& paced()
    {
        static const run_log log = run_demo(sdl_pacing_mode::retrace);
        return log;
    }
    // Paced, with an expose during every sleep.
    static const run_log& exposed()
    {
        static const run_log log = run_demo(sdl_pacing_mode::retrace, true);
        return log;
    }
};

TEST_F(SdlWholeRun, UnpacedMakesTheCallsOfTheBackEndBeforePacing)
{
    const run_log& log = unpaced();
    EXPECT_EQ(log.status, 0);
    const std::vector<std::string> calls = contract_calls(log.calls);
    // What the back-end called before it could pace, the demo seeded alike: 2918 flips, 1830 palette
    // writes of one entry each and 1198 waits (49373 ms), between the two probes and the mode set at
    // the start and SDL_Quit at the end. The hash covers every call with its arguments, in order.
    const std::vector<std::string> start = {"SDL_Init 0x20", "SDL_GetVideoInfo", "SDL_VideoDriverName 40",
                                            "SDL_Init 0x20", "SDL_GetVideoInfo", "SDL_VideoDriverName 40",
                                            "SDL_WasInit 0x20", "SDL_SetVideoMode 800 600 8 0x60000001",
                                            "SDL_GetTicks", "SDL_SetColors 0 1 0 0 0"};
    ASSERT_GE(calls.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), calls.begin()));
    EXPECT_EQ(calls.back(), "SDL_Quit");
    EXPECT_EQ(count_of(calls, "SDL_Flip"), 2918u);
    EXPECT_EQ(count_of(calls, "SDL_SetColors"), 1830u);
    EXPECT_EQ(count_of(calls, "SDL_Delay"), 1198u);
    EXPECT_EQ(calls.size(), 5956u);
    EXPECT_EQ(sdl_calls_hash(calls), 12954330429571415003ull);

    // The window's title is set once, right after the mode; the events are read after every flip and wait.
    const auto caption = std::find(log.calls.begin(), log.calls.end(), "SDL_WM_SetCaption tribute tribute");
    ASSERT_NE(caption, log.calls.end());
    EXPECT_EQ(*(caption - 1), "SDL_SetVideoMode 800 600 8 0x60000001");
    EXPECT_EQ(count_of(log.calls, "SDL_WM_SetCaption"), 1u);
    for (std::size_t i = 0; i + 1 < log.calls.size(); ++i)
        if (starts_with(log.calls[i], "SDL_Flip") || starts_with(log.calls[i], "SDL_Delay")) {
            ASSERT_EQ(log.calls[i + 1], "SDL_PollEvent") << "after call " << i << ", " << log.calls[i];
        }
}

TEST_F(SdlWholeRun, PacedShowsTheSameFramesAndPalettesWithOneColourCallPerStep)
{
    const run_log& a = unpaced();
    const run_log& b = paced();
    EXPECT_EQ(b.status, 0);
    ASSERT_EQ(a.flips.size(), b.flips.size());
    for (std::size_t i = 0; i < a.flips.size(); ++i) {
        ASSERT_EQ(a.flips[i].frame_hash, b.flips[i].frame_hash) << "present " << i;
        ASSERT_EQ(a.flips[i].palette_hash, b.flips[i].palette_hash) << "present " << i;
    }
    EXPECT_EQ(count_of(b.calls, "SDL_Delay"), 0u);
    // One SDL_SetColors for each flip or wait that palette writes came before, none for the others.
    std::size_t steps_after_writes = 0;
    bool written = false;
    for (const std::string& l : contract_calls(a.calls)) {
        if (starts_with(l, "SDL_SetColors")) {
            written = true;
        } else if (starts_with(l, "SDL_Flip") || starts_with(l, "SDL_Delay")) {
            steps_after_writes += written;
            written = false;
        }
    }
    EXPECT_EQ(count_of(b.calls, "SDL_SetColors"), steps_after_writes);
    std::printf("palette calls: %zu unpaced, %zu paced\n", count_of(a.calls, "SDL_SetColors"), count_of(b.calls, "SDL_SetColors"));
}

TEST_F(SdlWholeRun, PacedPresentsAndWaitsEndOnTheirTicksWithTheirPalettes)
{
    // The unpaced run's flips and waits, stepped along the timeline, give each one's tick; the paced
    // run shows each flip at its tick and holds each wait's palette while it sleeps to its end.
    const run_log& a = unpaced();
    const run_log& b = paced();
    const std::int64_t origin = 1000000000;
    std::map<std::int64_t, std::uint64_t> palette_at_sleep_end;
    for (const fake_sleep& s : b.sleeps)
        palette_at_sleep_end[s.until_ns] = s.palette_hash;
    vid_timeline t{};
    std::size_t flip = 0, wait = 0;
    for (const std::string& l : contract_calls(a.calls)) {
        if (starts_with(l, "SDL_Flip")) {
            const std::int64_t due = at_tick(origin, vid_timeline_present(t, 1));
            ASSERT_EQ(b.flips[flip].at_ns, due) << "present " << flip;
            ++flip;
        } else if (starts_with(l, "SDL_Delay")) {
            const std::int64_t end = at_tick(origin, vid_timeline_wait(t, std::uint32_t(std::stoul(l.substr(10)))));
            const auto found = palette_at_sleep_end.find(end);
            ASSERT_NE(found, palette_at_sleep_end.end()) << "wait " << wait;
            ASSERT_EQ(found->second, a.delay_palettes[wait]) << "wait " << wait;
            ++wait;
        }
    }
    EXPECT_EQ(flip, 2918u);
    EXPECT_EQ(wait, 1198u);
    // The whole run: 87.03 s on the timeline.
    EXPECT_EQ(b.sleeps.back().until_ns, at_tick(origin, 6092155));
}

TEST_F(SdlWholeRun, AnExposeRepaintsWhatTheWindowShowedWithinARetraceAndChangesNoFrame)
{
    const run_log& plain = paced();
    const run_log& e = exposed();
    EXPECT_EQ(e.status, 0);
    // The same frames, palettes and times as the run no window system disturbed.
    ASSERT_EQ(e.flips.size(), plain.flips.size());
    for (std::size_t i = 0; i < e.flips.size(); ++i) {
        ASSERT_EQ(e.flips[i].frame_hash, plain.flips[i].frame_hash) << "present " << i;
        ASSERT_EQ(e.flips[i].palette_hash, plain.flips[i].palette_hash) << "present " << i;
        ASSERT_EQ(e.flips[i].at_ns, plain.flips[i].at_ns) << "present " << i;
    }
    ASSERT_EQ(e.sleeps.size(), plain.sleeps.size());
    EXPECT_EQ(e.sleeps.back().until_ns, plain.sleeps.back().until_ns);
    EXPECT_EQ(count_of(plain.calls, "SDL_UpdateRect"), 0u);
    // Each repaint shows the picture and palette the window showed before it: never a frame drawn
    // but not yet presented, never a palette not yet handed over.
    std::size_t repaints = 0;
    for (std::size_t i = 0; i < e.paints.size(); ++i) {
        if (e.paints[i].kind != 'U')
            continue;
        ++repaints;
        ASSERT_GT(i, 0u);
        ASSERT_EQ(e.paints[i].shown.frame_hash, e.paints[i - 1].shown.frame_hash) << "repaint at paint " << i;
        ASSERT_EQ(e.paints[i].shown.palette_hash, e.paints[i - 1].shown.palette_hash) << "repaint at paint " << i;
    }
    // Each expose is answered, by a repaint in a wait or by the present it came before, at most one
    // retrace of the timeline (1/70 s) after the sleep it came in began.
    ASSERT_EQ(e.exposes.size(), e.sleeps.size());
    std::int64_t slowest = 0;
    for (std::size_t k = 0; k < e.exposes.size(); ++k) {
        const fake_expose& x = e.exposes[k];
        ASSERT_LT(x.paints_before, e.paints.size()) << "expose " << k << " never answered";
        const std::int64_t answered = e.paints[x.paints_before].shown.at_ns - x.at_ns;
        slowest = std::max(slowest, answered);
        ASSERT_LE(answered, (1000000000 + 69) / 70) << "expose " << k;   // a retrace, rounded up to the nanosecond
    }
    EXPECT_GT(repaints, 1000u);
    std::printf("%zu exposes: %zu repaints in waits, the rest answered by presents; slowest %.1f ms\n",
                e.exposes.size(), repaints, double(slowest) / 1e6);
}

class SdlPacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        sdl_pacing = sdl_pacing_mode::retrace;
        use_fake_clock(origin);
        sdl_calls.clear();
        sdl_flips.clear();
        sdl_set_colors_at.clear();
        ASSERT_EQ(vid_detect(), 0);
        gfx_request_mode();
        ASSERT_EQ(vid_set_mode(""), 1);
    }
    void TearDown() override
    {
        vid_shutdown();
        sdl_pacing = sdl_pacing_mode::none;
        sdl_calls_now = nullptr;
        sdl_pacing_clock = real_clock;
    }
    static constexpr std::int64_t origin = 5000000000;
};

TEST_F(SdlPacing, ALateFrameIsCaughtUpAndTheNextOnesKeepTheirRetraces)
{
    // Frames 0 to 9, each drawn at once, except frame 3, whose drawing ends 40 ms after its retrace.
    for (int k = 0; k < 10; ++k) {
        if (k == 3)
            fake_now_ns = at_tick(origin, vid_first_retrace + 3 * 1000) + 40000000;
        vid_flip(1);
    }
    ASSERT_EQ(sdl_flips.size(), 10u);
    const std::int64_t late = at_tick(origin, vid_first_retrace + 3000) + 40000000;
    for (int k = 0; k < 10; ++k) {
        const std::int64_t due = at_tick(origin, vid_first_retrace + k * 1000);
        // Frames 3 to 5 go out at once, as soon as they can; from frame 6 on each waits for its own retrace.
        EXPECT_EQ(sdl_flips[std::size_t(k)].at_ns, k < 3 ? due : std::max(due, late)) << "frame " << k;
    }
    EXPECT_GT(at_tick(origin, vid_first_retrace + 6000), late);
}

TEST_F(SdlPacing, AStallMovesThePaceOnWhereALateFrameIsCaughtUp)
{
    struct stall_case {
        const char* what;
        std::int64_t frame_late_ns;    // frame 3's drawing ends this long after its retrace
        std::int64_t stopped_ns;       // the process is stopped this long within the wait before frame 3
        std::int64_t moved_ns;         // how far the pace moves on from there
    };
    constexpr std::int64_t ms = 1000000;
    const stall_case cases[] = {
        {"frame 3 drawn 240 ms late", 240 * ms, 0, 0},
        {"frame 3 drawn 300 ms late", 300 * ms, 0, 300 * ms},
        {"stopped 200 ms within the wait", 0, 200 * ms, 0},
        {"stopped 30 s within the wait", 0, 30000 * ms, 30000 * ms},
    };
    // Frames 0 to 2, a wait of a second, frames 3 to 9; first with nothing late, as the reference.
    const auto run = [](const stall_case* c) {
        use_fake_clock(origin);
        sdl_pace_start(sdl_screen.surface);
        sdl_flips.clear();
        for (int k = 0; k < 10; ++k) {
            if (k == 3 && c != nullptr) {
                fake_stall_ns = c->stopped_ns;
                vid_delay(1000);
                vid_timeline next = sdl_paced.timeline;
                if (c->frame_late_ns != 0)
                    fake_now_ns = sdl_pace_deadline(sdl_paced, vid_timeline_present(next, 1)) + c->frame_late_ns;
            } else if (k == 3) {
                vid_delay(1000);
            }
            vid_flip(1);
        }
        std::vector<std::int64_t> at;
        for (const sdl_shown& f : sdl_flips)
            at.push_back(f.at_ns);
        return at;
    };
    const std::vector<std::int64_t> reference = run(nullptr);
    ASSERT_EQ(reference.size(), 10u);
    for (const stall_case& c : cases) {
        const std::vector<std::int64_t> at = run(&c);
        ASSERT_EQ(at.size(), 10u) << c.what;
        const std::int64_t late_at = c.frame_late_ns != 0 ? reference[3] + c.frame_late_ns : 0;
        for (std::size_t k = 0; k < 10; ++k) {
            // A frame late by less than a stall goes out at once and the ones after it keep their retraces.
            const std::int64_t due = k < 3 ? reference[k] : std::max(reference[k] + c.moved_ns, late_at);
            EXPECT_EQ(at[k], due) << c.what << ", frame " << k;
        }
    }
}

TEST_F(SdlPacing, NothingDriftsOverMinutesOfPresentsAndWaits)
{
    // 2000 frames of a present and a 55 ms wait (the flight's pace): 4 periods each, 114 s.
    constexpr int frames = 2000;
    for (int k = 0; k < frames; ++k) {
        vid_flip(1);
        vid_delay(55);
    }
    ASSERT_EQ(sdl_flips.size(), std::size_t(frames));
    const std::int64_t last = vid_first_retrace + std::int64_t(frames - 1) * 4000;
    EXPECT_EQ(sdl_flips.back().at_ns, at_tick(origin, last));
    EXPECT_EQ(fake_now_ns, at_tick(origin, last + 55 * 70));
    // A period of 1/70 s is no whole number of nanoseconds: adding up rounded periods would be
    // 2000 x 4 x 0.29 ns = 2.3 us off by now.
    EXPECT_EQ(sdl_flips.back().at_ns - origin, (last * 100000) / 7);
}

TEST_F(SdlPacing, PaletteWritesReachSdlOnceWhenAWaitStartsAndAfterAPresentsSleep)
{
    vid_flip(1);
    const std::int64_t shown = fake_now_ns;
    sdl_calls.clear();
    vid_set_color(8, 1, 2, 3);
    vid_set_color(10, 7, 8, 9);
    EXPECT_EQ(count_of(sdl_calls, "SDL_SetColors"), 0u);
    vid_delay(20);
    // One call for entries 8 to 10 (9 as SDL already held it), made before the wait's sleep.
    ASSERT_EQ(count_of(sdl_calls, "SDL_SetColors"), 1u);
    EXPECT_TRUE(starts_with(sdl_calls[0], "SDL_SetColors 8 3 1 2 3 "));
    EXPECT_TRUE(sdl_calls[0].ends_with(" 7 8 9"));
    EXPECT_EQ(sdl_set_colors_at.back(), shown);
    EXPECT_EQ(fake_now_ns, shown + 20000000);
    const SDL_Color* colours = sdl_screen.surface->format->palette->colors;
    EXPECT_EQ(colours[8].r, 1);
    EXPECT_EQ(colours[10].b, 9);

    // Before a present the palette goes to SDL once the sleep is over, right before the flip.
    sdl_calls.clear();
    vid_set_color(8, 4, 5, 6);
    vid_flip(1);
    ASSERT_EQ(count_of(sdl_calls, "SDL_SetColors"), 1u);
    EXPECT_EQ(sdl_set_colors_at.back(), sdl_flips.back().at_ns);
    EXPECT_EQ(sdl_flips.back().at_ns, at_tick(origin, vid_first_retrace + 2000));
    EXPECT_EQ(colours[8].g, 5);
}

// Opens the window as gfx_init does, in the given mode, on the real clock; at exit, says on standard
// error whether SDL was quit (the display given back) before.
void open_window(sdl_pacing_mode mode)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdl_pacing = mode;
    sdl_pacing_clock = real_clock;
    sdl_catch_stop_signals();
    if (vid_detect() != 0)
        std::_Exit(5);
    gfx_request_mode();
    if (vid_set_mode("") != 1)
        std::_Exit(6);
    std::atexit([] {
        if (!sdl_calls.empty() && sdl_calls.back() == "SDL_Quit")
            std::fprintf(stderr, "SDL quit last\n");
    });
}

const sdl_pacing_mode both_modes[] = {sdl_pacing_mode::none, sdl_pacing_mode::retrace};

TEST(SdlStop, ClosingTheWindowEndsTheRunAtTheNextPresentOrWaitWithStatus0)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (sdl_pacing_mode mode : both_modes) {
        for (bool at_present : {true, false}) {
            EXPECT_EXIT(
                {
                    open_window(mode);
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                    if (at_present)
                        vid_flip(1);
                    else
                        vid_delay(10);
                    std::_Exit(7);
                },
                ::testing::ExitedWithCode(0), "^tribute-sdl: the window was closed\nSDL quit last\n")
                << "mode " << int(mode) << (at_present ? " at a present" : " at a wait");
        }
    }
}

TEST(SdlStop, SignalsEndALongWaitWith128PlusTheirNumber)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct signal_case {
        int number;
        int status;
        const char* line;
    };
    const signal_case cases[] = {{SIGINT, 130, "^tribute-sdl: stopped by SIGINT\nSDL quit last\n"},
                                 {SIGTERM, 143, "^tribute-sdl: stopped by SIGTERM\nSDL quit last\n"}};
    for (const signal_case& c : cases) {
        // Paced, the sleep ends with the signal; the 2500 ms wait is cut short (the parent times it).
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EXIT(
            {
                open_window(sdl_pacing_mode::retrace);
                std::thread([n = c.number] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    kill(getpid(), n);
                }).detach();
                vid_delay(2500);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(c.status), c.line);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
        // Unpaced, SDL_Delay runs to its end, then the run stops.
        EXPECT_EXIT(
            {
                open_window(sdl_pacing_mode::none);
                raise(c.number);
                vid_delay(10);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(c.status), c.line);
    }
}

TEST(SdlStop, AStopTheDisplayHoldsUpEndsTheProcessAfterAMomentButAPlainWaitRunsOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct signal_case {
        int number;
        int status;
        const char* line;
    };
    const signal_case cases[] = {
        {SIGINT, 130, "^waited\ntribute-sdl: stopped by SIGINT \\(the display did not answer\\)\n$"},
        {SIGTERM, 143, "^waited\ntribute-sdl: stopped by SIGTERM \\(the display did not answer\\)\n$"}};
    for (const signal_case& c : cases) {
        EXPECT_EXIT(
            {
                open_window(sdl_pacing_mode::none);
                // A plain wait is left to end by itself, however long after the stop it lasts.
                ++sdl_stop_in_wait;
                raise(c.number);
                std::this_thread::sleep_for(std::chrono::seconds(1));
                std::fputs("waited\n", stderr);
                --sdl_stop_in_wait;
                // Then a call into the display that never returns, as with an X server that is stopped.
                for (;;)
                    pause();
            },
            ::testing::ExitedWithCode(c.status), c.line);
    }
}

TEST(SdlPacingSetting, ValuesOfTributePacing)
{
    struct setting_case {
        const char* value;
        bool understood;
        sdl_pacing_mode mode;
    };
    const setting_case cases[] = {
        {nullptr, true, sdl_pacing_mode::retrace}, {"retrace", true, sdl_pacing_mode::retrace},
        {"none", true, sdl_pacing_mode::none},     {"", false, sdl_pacing_mode::none},
        {"NONE", false, sdl_pacing_mode::none},    {"vsync", false, sdl_pacing_mode::none},
    };
    for (const setting_case& c : cases) {
        sdl_pacing_mode mode = sdl_pacing_mode::none;
        std::string error;
        EXPECT_EQ(sdl_pacing_from_text(c.value, mode, error), c.understood) << (c.value ? c.value : "unset");
        if (c.understood)
            EXPECT_EQ(mode, c.mode);
        else
            EXPECT_NE(error.find("TRIBUTE_PACING="), std::string::npos) << error;
    }
}

}  // namespace
