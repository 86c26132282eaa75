// png_write.cpp -- a minimal PNG encoder over zlib: one IHDR, one IDAT of filter-0 rows, IEND; each file
// written under a temporary name and renamed once whole.
#include "png_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <zlib.h>

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// A chunk is length, type, data, then the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put_be32(out, std::uint32_t(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + type_at, uInt(out.size() - type_at));
    put_be32(out, std::uint32_t(crc));
}

// Writes all of data; false with errno set when a write fails.
bool write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Writes the file beside path under a temporary name (path's own name cut short where the folder takes
// no longer one, a dot and six characters) and renames it to path once written and closed: a full disk
// leaves an older file of that name as it was and no part of a picture under any name.
bool write_by_rename(const std::string& path, const std::vector<std::uint8_t>& file)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t room = longest > 7 ? std::size_t(longest) - 7 : 248;
    std::string temporary = path.substr(0, name_at) + path.substr(name_at, room) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp makes the file private; the picture gets the permissions a new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool written = write_all(fd, file.data(), file.size());
    int error = written ? 0 : errno;
    // A file system that writes late reports its failures at the close.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return written;
}

// The whole file for pixels of channels bytes each (3: RGB, 4: RGBA), or false with errno set.
bool png_write_pixels(const std::string& path, int width, int height, int channels,
                      const std::vector<std::uint8_t>& pixels)
{
    const std::size_t row_bytes = std::size_t(width) * std::size_t(channels);
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(height) * row_bytes) {
        errno = EINVAL;
        return false;
    }
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(height) * (row_bytes + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = pixels.begin() + std::ptrdiff_t(std::size_t(y) * row_bytes);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(row_bytes));
    }
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK) {
        errno = ENOMEM;
        return false;
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> header;
    put_be32(header, std::uint32_t(width));
    put_be32(header, std::uint32_t(height));
    // 8 bits, colour type 2 (RGB) or 6 (RGBA), deflate, filter 0, no interlace.
    header.insert(header.end(), {8, std::uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});

    return write_by_rename(path, file);
}

}  // namespace

bool png_write_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb)
{
    return png_write_pixels(path, width, height, 3, rgb);
}

bool png_write_rgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba)
{
    return png_write_pixels(path, width, height, 4, rgba);
}
