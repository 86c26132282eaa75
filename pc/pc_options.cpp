// pc_options.cpp -- the simulated machine's options, read from its TRIBUTE_PC_* environment variables or
// given with a profile's name.
#include <cstdlib>

#include "pc.h"

namespace {

// Fills pc_options from environment variables, or powers the machine on with a profile looked up
// by name. An unset variable and an empty one count the same and select the default. A value that
// is not known makes the function return false with a message that quotes it.
std::string variable(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string profile_names()
{
    std::string names;
    for (const pc_profile& p : pc_profiles())
        names += (names.empty() ? "" : ", ") + p.name;
    return names;
}

}  // namespace

bool pc_options_from_environment(pc_options& options, std::string& error)
{
    const std::string profile = variable("TRIBUTE_PC_PROFILE");
    // The default applies to the lookup only; the message below quotes the variable as it was
    // given.
    options.profile = pc_find_profile(profile.empty() ? "s3" : profile);
    if (options.profile == nullptr) {
        error = "unknown TRIBUTE_PC_PROFILE '" + profile + "' (known: " + profile_names() + ")";
        return false;
    }
    const std::string clock = variable("TRIBUTE_PC_CLOCK");
    if (clock.empty() || clock == "real")
        options.clock = pc_clock_kind::real_time;
    else if (clock == "virtual")
        options.clock = pc_clock_kind::virtual_time;
    else {
        // Options set before this point keep their new values, so after a false return the caller
        // holds a partly filled structure.
        error = "TRIBUTE_PC_CLOCK must be real or virtual, not '" + clock + "'";
        return false;
    }
    const std::string monitor = variable("TRIBUTE_PC_MONITOR");
    if (monitor.empty() || monitor == "window")
        options.monitor_window = true;
    else if (monitor == "none")
        options.monitor_window = false;
    else {
        error = "TRIBUTE_PC_MONITOR must be window or none, not '" + monitor + "'";
        return false;
    }
    // Any text is accepted as a path; when it is empty, pc_power_on records only if
    // record_in_memory is set.
    options.record_path = variable("TRIBUTE_PC_RECORD");
    return true;
}

bool pc_power_on_profile(const std::string& profile, pc_options options, std::string& error)
{
    // Replaces whatever profile the options carried; they came by value, so the caller's copy is
    // unchanged. An unknown name returns before pc_power_on, which would first power off a running
    // machine.
    options.profile = pc_find_profile(profile);
    if (options.profile == nullptr) {
        error = "unknown profile '" + profile + "' (known: " + profile_names() + ")";
        return false;
    }
    return pc_power_on(options, error);
}
