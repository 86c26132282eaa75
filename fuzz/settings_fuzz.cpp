// settings_fuzz.cpp -- libFuzzer target: any bytes as a settings file through the reader, each line through both scanners.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx.h"
#include "scan_check.h"
#include "vid_settings_reader.h"

namespace {

// The number the next file opened would get; a file the reader left open would raise it.
int lowest_free_descriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    return fd;
}

[[noreturn]] void finding(const std::string& what)
{
    std::fprintf(stderr, "settings_fuzz: %s\n", what.c_str());
    std::abort();
}

// The file each input is written to, in memory where the machine offers it; removed at exit.
struct input_file {
    std::string path;
    input_file()
    {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path dir = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path = (dir / ("tribute_fuzz_" + std::to_string(getpid()) + ".txt")).string();
    }
    ~input_file() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const input_file input;
    const std::string& path = input.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        finding("cannot write " + path);
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    vid_info.version = 30;
    vid_settings = {};
    gfx_request_mode();
    const int free_before = lowest_free_descriptor();
    crtc_block block;
    if (vid_read_settings(path.c_str(), block) != vid_mode_file_read)
        finding("an existing file was reported as unopened");
    if (lowest_free_descriptor() != free_before)
        finding("the reader left a file open");
    if (vid_settings.use_crtc > 1 || vid_settings.use_lfb > 1)
        finding("a switch holds more than 0 or 1");

    // Every significant line as the reader cuts it must scan as the C library scans it.
    f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        finding("cannot reopen " + path);
    char line[vid_line_size];
    while (vid_read_line(line, f) == 1) {
        const std::string difference = scan_difference(line);
        if (!difference.empty())
            finding("vid_scan and sscanf differ on \"" + std::string(line) + "\" with " + difference);
    }
    std::fclose(f);
    return 0;
}
