// make_fonts.cpp -- prints fonts/vga_fonts.cpp from the VGA BIOS image of Debian's seabios package; the
// table it prints keeps that BIOS's licence (LGPL-3), which the printed header says.
//
// Usage: make_fonts [bios-image] > fonts/vga_fonts.cpp
// The image holds the 8 x 16, 8 x 14 and 8 x 8 character sets as whole 256-glyph tables. Each
// table is found by its first two glyphs: the empty glyph 0 and the outlined face of glyph 1.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* default_image = "/usr/share/seabios/vgabios-stdvga.bin";

// Rows of glyph 1 (the outlined face) in each size, without its blank top and bottom rows.
const std::uint8_t face_8x16[] = {0x7e, 0x81, 0xa5, 0x81, 0x81, 0xbd, 0x99, 0x81, 0x81, 0x7e};
const std::uint8_t face_8x14[] = {0x7e, 0x81, 0xa5, 0x81, 0x81, 0xbd, 0x99, 0x81, 0x7e};
const std::uint8_t face_8x8[] = {0x7e, 0x81, 0xa5, 0x81, 0xbd, 0x99, 0x81, 0x7e};

struct font_shape {
    const char* name;
    int height;
    const std::uint8_t* face;
    std::size_t face_rows;
    int face_top;   // blank rows above the face in glyph 1
};

// Offset of the table whose glyph 0 is blank and whose glyph 1 is the face, or -1.
long find_table(const std::vector<std::uint8_t>& image, const font_shape& f)
{
    const std::size_t h = std::size_t(f.height);
    for (std::size_t at = 0; at + 256 * h <= image.size(); ++at) {
        bool blank = true;
        for (std::size_t i = 0; i < h + std::size_t(f.face_top) && blank; ++i)
            blank = image[at + i] == 0;
        if (blank && std::memcmp(&image[at + h + std::size_t(f.face_top)], f.face, f.face_rows) == 0)
            return long(at);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : default_image;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_fonts: cannot open %s (Debian package seabios)\n", path.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const font_shape shapes[] = {
        {"vga_font_8x8", 8, face_8x8, sizeof face_8x8, 0},
        {"vga_font_8x14", 14, face_8x14, sizeof face_8x14, 2},
        {"vga_font_8x16", 16, face_8x16, sizeof face_8x16, 2},
    };
    std::printf("// vga_fonts.cpp -- printed by tools/make_fonts from the VGA BIOS image of Debian's seabios\n"
                "// package (vgabios-stdvga.bin); do not edit. The character sets keep that BIOS's licence, the\n"
                "// GNU Lesser General Public License, version 3 (LICENSES/LGPL-3.0.txt; see LICENSE), unlike the\n"
                "// rest of this tree, which is under the MIT licence.\n"
                "#include \"vga_fonts.h\"\n");
    for (const font_shape& f : shapes) {
        const long at = find_table(image, f);
        if (at < 0) {
            std::fprintf(stderr, "make_fonts: no %d-row character set in %s\n", f.height, path.c_str());
            return 1;
        }
        std::printf("\nconst std::uint8_t %s[%d] = {\n", f.name, 256 * f.height);
        for (int code = 0; code < 256; ++code) {
            std::printf("   ");
            for (int r = 0; r < f.height; ++r)
                std::printf(" 0x%02x,", image[std::size_t(at) + std::size_t(code * f.height + r)]);
            std::printf("  // %02x\n", code);
        }
        std::printf("};\n");
    }
    return 0;
}
