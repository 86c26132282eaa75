// scan_check.h -- runs one line through vid_scan and the C library's sscanf with every format the settings reader uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vid_settings_reader.h"

// The formats on which vid_scan and sscanf disagree for this line, separated by "; "; empty when they
// agree on the count and on every value, words compared as far as the bounded word keeps them.
inline std::string scan_difference(const char* line)
{
    std::string differences;
    const auto compare = [&](const char* format, bool same) {
        if (!same)
            differences += std::string(format) + "; ";
    };
    const auto same_word = [](const char* kept, const std::vector<char>& whole, std::size_t size) {
        return std::string(kept) == std::string(whole.data()).substr(0, size - 1);
    };
    const std::size_t room = std::strlen(line) + 2;
    {
        std::uint16_t w = 7, h = 7, cw = 7, ch = 7;
        const int n = vid_scan(line, "[%hu %hu]", {w, h});
        const int cn = std::max(std::sscanf(line, "[%hu %hu]", &cw, &ch), 0);
        compare("[%hu %hu]", n == cn && w == cw && h == ch);
    }
    for (const bool with_scan : {true, false}) {
        const char* format = with_scan ? "%hu %u %hu %hu %s %s" : "%hu %u %hu %hu %s";
        std::uint16_t t = 7, s = 7, e = 7, ct = 7, cs = 7, ce = 7;
        std::uint32_t d = 7, cd = 7;
        char polarity[4] = "~", scan[3] = "~";
        std::vector<char> cpolarity(room, '\0'), cscan(room, '\0');
        cpolarity[0] = cscan[0] = '~';
        const int n = with_scan ? vid_scan(line, format, {t, d, s, e, polarity, scan})
                                : vid_scan(line, format, {t, d, s, e, polarity});
        const int cn = std::max(with_scan ? std::sscanf(line, format, &ct, &cd, &cs, &ce, cpolarity.data(), cscan.data())
                                          : std::sscanf(line, format, &ct, &cd, &cs, &ce, cpolarity.data()),
                                0);
        compare(format, n == cn && t == ct && d == cd && s == cs && e == ce && same_word(polarity, cpolarity, 4) &&
                            same_word(scan, cscan, 3));
    }
    {
        double mhz = 7.0, cmhz = 7.0;
        const int n = vid_scan(line, "%lf\n", {mhz});
        const int cn = std::max(std::sscanf(line, "%lf\n", &cmhz), 0);
        compare("%lf\n", n == cn && std::memcmp(&mhz, &cmhz, sizeof mhz) == 0);
    }
    for (const char* format : {"set_crtc = %u", "bpp = %u", "use_lfb = %u", "use_mtrr_wc = %u", "use_vsync = %u"}) {
        std::uint32_t v = 7, cv = 7;
        const int n = vid_scan(line, format, {v});
        const int cn = std::max(std::sscanf(line, format, &cv), 0);
        compare(format, n == cn && v == cv);
    }
    return differences;
}
