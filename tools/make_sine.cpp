// make_sine.cpp -- prints demo/sine_table.cpp: floor(256 x sin(d degrees)) in doubles for d = 0 to 90,
// limited to 255, with entry 85 held at 254 as the wave has always drawn it.
#include <cmath>
#include <cstdio>

int main()
{
    std::printf("// sine_table.cpp -- printed by tools/make_sine: floor(256 x sin(d degrees)) for d = 0 to 90, limited to\n"
                "// 255, entry 85 held at 254; do not edit.\n"
                "#include \"demo.h\"\n\n"
                "const std::uint8_t sine_table[91] = {");
    const double pi = std::acos(-1.0);
    for (int d = 0; d <= 90; ++d) {
        int v = int(std::floor(256.0 * std::sin(d * pi / 180.0)));
        if (v > 255)
            v = 255;
        if (d == 85)
            v = 254;
        std::printf("%s%3d,", d % 13 == 0 ? "\n    " : " ", v);
    }
    std::printf("\n};\n");
    return 0;
}
