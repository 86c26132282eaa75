// options_test.cpp -- the simulated machine's options from its TRIBUTE_PC_* environment variables, and
// power-on by a profile's name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc.h"

namespace {

// One row of the table. A null among the first four leaves that variable unset; the fields after
// ok are compared only when ok is true.
struct environment_case {
    const char *profile, *clock, *monitor, *record;
    bool ok;
    const char* expected_profile;
    pc_clock_kind clock_kind;
    bool window;
};

// Replaces any value a previous row left, and removes the variable for null, so that rows do not
// depend on their order.
void set(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(PcOptions, FromTheEnvironment)
{
    // The first row shows the defaults and the third that an empty profile counts as none given.
    // Each of the last three has a single bad value, so its failure can come from nowhere else.
    const environment_case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true, "s3", pc_clock_kind::real_time, true},
        {"gran4k", "virtual", "none", "run.tpr", true, "gran4k", pc_clock_kind::virtual_time, false},
        {"", "real", "window", nullptr, true, "s3", pc_clock_kind::real_time, true},
        {"s4", nullptr, nullptr, nullptr, false, nullptr, pc_clock_kind::real_time, false},
        {nullptr, "fast", nullptr, nullptr, false, nullptr, pc_clock_kind::real_time, false},
        {nullptr, nullptr, "screen", nullptr, false, nullptr, pc_clock_kind::real_time, false},
    };
    for (const environment_case& c : cases) {
        set("TRIBUTE_PC_PROFILE", c.profile);
        set("TRIBUTE_PC_CLOCK", c.clock);
        set("TRIBUTE_PC_MONITOR", c.monitor);
        set("TRIBUTE_PC_RECORD", c.record);
        pc_options o;
        std::string error;
        const bool ok = pc_options_from_environment(o, error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            // A refused environment leaves nothing to compare, and its row's expected profile is
            // null.
            continue;
        }
        EXPECT_EQ(o.profile->name, c.expected_profile);
        EXPECT_EQ(o.clock, c.clock_kind);
        EXPECT_EQ(o.monitor_window, c.window);
        // An unset record variable must come out as an empty path.
        EXPECT_EQ(o.record_path, c.record ? c.record : "");
    }
    set("TRIBUTE_PC_PROFILE", "nope");
    pc_options o;
    std::string error;
    // The last row left the monitor at "screen", so two variables are wrong here; the message must
    // still be the one that lists the known profiles.
    pc_options_from_environment(o, error);
    EXPECT_NE(error.find("known: s3, vbe12"), std::string::npos) << error;
    for (const char* name : {"TRIBUTE_PC_PROFILE", "TRIBUTE_PC_CLOCK", "TRIBUTE_PC_MONITOR", "TRIBUTE_PC_RECORD"})
        unsetenv(name);
}

TEST(PcOptions, PowerOnByProfileName)
{
    std::string error;
    // The options' own profile gives way to the named one; the rest is taken as given.
    pc_options o;
    o.profile = pc_find_profile("s3");
    o.record_in_memory = true;
    ASSERT_TRUE(pc_power_on_profile("gran4k", o, error)) << error;
    EXPECT_EQ(pc.profile.name, "gran4k");
    // Bytes are present straight after power-on, which shows that record_in_memory was kept when
    // the profile was replaced.
    EXPECT_FALSE(pc.recorder.bytes.empty());
    pc_power_off();

    // The default options passed here name no profile of their own, so the name alone decides the
    // failure.
    EXPECT_FALSE(pc_power_on_profile("s4", {}, error));
    EXPECT_NE(error.find("unknown profile 's4' (known: s3, vbe12"), std::string::npos) << error;
}

}  // namespace
