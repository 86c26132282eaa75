// boot_checksum.cpp -- writes the checksum of a boot disk's payload (the host and tribute.exe), which
// the loader sector checks before it starts the host.
//
// Usage: boot_checksum IN OUT FIRST_SECTOR
// The payload starts at FIRST_SECTOR with the host's signature, followed by its length in sectors.
// Its sum (16 bits; before each word is added the sum is rotated left by one bit) must come to 0: the
// payload's last word, padding the assembler leaves free, is set so that it does.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t sector_bytes = 512;
constexpr char host_signature[] = "tribute boot host";  // with its zero, as host.asm writes it

inline std::uint16_t load_le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint16_t rotate_left(std::uint16_t v) { return std::uint16_t(v << 1 | v >> 15); }

int fail(const std::string& message) {
    std::fprintf(stderr, "boot_checksum: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: boot_checksum IN OUT FIRST_SECTOR");
    char* end = nullptr;
    errno = 0;
    const unsigned long first = std::strtoul(argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0' || first > 0xFFFF)
        return fail(std::string("not a sector number: ") + argv[3]);

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + argv[1] + ": " + std::strerror(errno));
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::size_t start = first * sector_bytes;
    const std::size_t length_at = start + sizeof host_signature;
    if (length_at + 2 > image.size() ||
        std::memcmp(&image[start], host_signature, sizeof host_signature) != 0)
        return fail(std::string(argv[1]) + ": no boot host at sector " + argv[3]);
    const std::size_t sectors = load_le16(&image[length_at]);
    if (sectors == 0 || start + sectors * sector_bytes > image.size())
        return fail(std::string(argv[1]) + ": the payload's length leaves the image");

    const std::size_t last = start + sectors * sector_bytes - 2;
    if (image[last] != 0 || image[last + 1] != 0)
        return fail(std::string(argv[1]) + ": the payload's last word is not free");
    std::uint16_t sum = 0;
    for (std::size_t at = start; at < last; at += 2) sum = std::uint16_t(rotate_left(sum) + load_le16(&image[at]));
    const std::uint16_t balance = std::uint16_t(0 - rotate_left(sum));
    image[last] = std::uint8_t(balance);
    image[last + 1] = std::uint8_t(balance >> 8);

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    out.close();
    if (!out) return fail(std::string("cannot write ") + argv[2] + ": " + std::strerror(errno));
    return 0;
}
