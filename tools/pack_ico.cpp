// pack_ico.cpp -- packs PNG pictures into one Windows icon file (.ico), each picture an image of its own
// stored as PNG, as Windows Vista and later read them: pack_ico OUT.ico PICTURE.png...
// Each picture must be a square PNG of 16 to 256 pixels, no two of one size; the images keep the order
// given. The same pictures give the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::uint32_t big_endian_32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put_16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put_16(out, v & 0xffff);
    put_16(out, v >> 16);
}

struct picture {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::uint32_t size;
};

// The PNG's signature and its first chunk, IHDR: width, height, bit depth, colour type.
bool read_picture(picture& p, std::string& error)
{
    std::ifstream in(p.path, std::ios::binary);
    if (!in) {
        error = "cannot read " + p.path;
        return false;
    }
    p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (p.bytes.size() < 33 || !std::equal(signature, signature + 8, p.bytes.begin()) ||
        std::string(p.bytes.begin() + 12, p.bytes.begin() + 16) != "IHDR") {
        error = p.path + " is not a PNG file";
        return false;
    }
    const std::uint32_t width = big_endian_32(&p.bytes[16]);
    const std::uint32_t height = big_endian_32(&p.bytes[20]);
    if (width != height || width < 16 || width > 256) {
        error = p.path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                ": an icon's picture is square, 16 to 256 pixels";
        return false;
    }
    p.size = width;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack_ico OUT.ico PICTURE.png...\n");
        return 2;
    }
    std::vector<picture> pictures;
    std::set<std::uint32_t> sizes;
    for (int i = 2; i < argc; ++i) {
        picture p{argv[i], {}, 0};
        std::string error;
        if (!read_picture(p, error)) {
            std::fprintf(stderr, "pack_ico: %s\n", error.c_str());
            return 1;
        }
        if (!sizes.insert(p.size).second) {
            std::fprintf(stderr, "pack_ico: two pictures of %u pixels\n", unsigned(p.size));
            return 1;
        }
        pictures.push_back(std::move(p));
    }
    // The header (reserved, type 1 = icon, count), then one 16-byte entry per image, then the images.
    std::vector<std::uint8_t> out;
    put_16(out, 0);
    put_16(out, 1);
    put_16(out, unsigned(pictures.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * pictures.size());
    for (const picture& p : pictures) {
        out.push_back(std::uint8_t(p.size == 256 ? 0 : p.size));   // 0 stands for 256
        out.push_back(std::uint8_t(p.size == 256 ? 0 : p.size));
        out.push_back(0);    // no palette
        out.push_back(0);    // reserved
        put_16(out, 1);      // colour planes
        put_16(out, 32);     // bits per pixel, as Windows lists a PNG image
        put_32(out, std::uint32_t(p.bytes.size()));
        put_32(out, offset);
        offset += std::uint32_t(p.bytes.size());
    }
    for (const picture& p : pictures)
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "pack_ico: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
