// dos_libc.cpp -- the C library names of the DOS build: the heap, memory and string functions,
// standard output and text files through int 21h, formatting, strtod, the environment, rand and exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos_loader.h"
#include "dos_platform.h"
#include "rt_divide.h"
#include "rt_file.h"
#include "rt_format.h"
#include "rt_heap.h"
#include "rt_random.h"
#include "rt_strtod.h"
#include "rt_string.h"

// Supplies the C library functions of the DOS image, some passing straight to the rt_ helpers,
// others doing their work through int 21h. Printed text goes through put_stdout into
// stdout_output, and write_stdout hands the collected bytes to DOS. File data, paths and output
// all cross the single buffer dos_loader.io_buffer, so each function must copy its bytes in just
// before its DOS call, or out just after. dos_libc_start has to run before the first malloc, as it
// gives the heap its memory. At the end, exit runs the registered functions, flushes standard
// output and leaves through the loader.
struct rt_stream {
    rt_file file;
};

namespace {

rt_heap heap;
rt_random random_state;

// Standard output: '\n' leaves as CR LF, as DOS text files have it.
char stdout_buffer[512];
rt_stream stdout_stream;
// Set by the first failed write and never cleared: from then on buffered output is dropped and the
// printing functions report failure.
bool stdout_failed;
// Standard error: unbuffered, the console even when standard output goes to a file.
rt_stream stderr_stream;

// Text files open at once; the settings reader needs one.
rt_stream files[4];

// Functions registered to run at exit, the last first.
struct exit_function {
    void (*function)(void*);
    void* argument;
};
exit_function exit_functions[32];
int exit_function_count;

// Values for AX: the DOS function number sits in AH, and the zero in AL means read-only access for
// the open call.
constexpr std::uint16_t dos_write = 0x4000;
constexpr std::uint16_t dos_read = 0x3F00;
constexpr std::uint16_t dos_open_read = 0x3D00;
constexpr std::uint16_t dos_close = 0x3E00;
constexpr std::uint16_t carry_flag = 1;
constexpr int stdout_handle = 1;
constexpr int stderr_handle = 2;

// An int 21h call with DS:DX at the DOS file buffer; false when DOS reports an error (carry set).
bool dos_call(dos_regs& r)
{
    // Both registers are overwritten on each call, so callers set only AX, BX and CX. Linear
    // address 12345h, for example, becomes segment 1234h, offset 5.
    r.ds = dos_segment(dos_loader.io_buffer);
    r.edx = dos_offset(dos_loader.io_buffer);
    dos_real_int(0x21, r);
    return (r.flags & carry_flag) == 0;
}

// Writes the bytes to an open handle through the DOS file buffer; false on the first failed write.
bool write_handle(int handle, const char* bytes, std::size_t length)
{
    std::size_t done = 0;
    // A length of 0 makes no DOS call at all. This matters because a DOS write of 0 bytes cuts the
    // file off at the current position.
    while (done < length) {
        std::size_t n = length - done;
        if (n > dos_loader.io_buffer_size)
            n = dos_loader.io_buffer_size;
        std::memcpy(dos_pointer(dos_loader.io_buffer), bytes + done, n);
        dos_regs r{};
        r.eax = dos_write;
        r.ebx = std::uint32_t(handle);
        r.ecx = std::uint32_t(n);
        // A short count means the disk is full.
        if (!dos_call(r) || (r.eax & 0xFFFF) != n)
            return false;
        done += n;
    }
    return true;
}

void write_stdout(rt_output& out)
{
    if (!stdout_failed && !write_handle(stdout_handle, out.buffer, out.used))
        stdout_failed = true;
    // The buffer is emptied even after a failure, so that later output still finds room in it.
    out.used = 0;
}

rt_output stdout_output{stdout_buffer, sizeof stdout_buffer, 0, 0, write_stdout};

// Goes byte by byte: "a\nb" is stored as the four bytes a, CR, LF, b. Text that already holds CR
// LF would come out as CR CR LF, so callers pass bare line feeds.
void put_stdout(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n')
            rt_put(stdout_output, "\r", 1);
        rt_put(stdout_output, text + i, 1);
    }
}

// The formatted text goes through a small buffer so that line feeds can be widened on the way.
void translate_flush(rt_output& out)
{
    put_stdout(out.buffer, out.used);
    out.used = 0;
}

}  // namespace

// Nothing here starts the rt_file inside these two streams; the output functions recognise them by
// address alone.
FILE* stdout = &stdout_stream;
FILE* stderr = &stderr_stream;

// Reads at most one DOS buffer full, so a result shorter than the size asked for need not mean the
// end of the file. DOS gives 0 at the end; an error gives -1.
long rt_read_handle(int handle, void* buffer, std::size_t size)
{
    if (size > dos_loader.io_buffer_size)
        size = dos_loader.io_buffer_size;
    dos_regs r{};
    r.eax = dos_read;
    r.ebx = std::uint32_t(handle);
    r.ecx = std::uint32_t(size);
    if (!dos_call(r))
        return -1;
    const std::size_t n = r.eax & 0xFFFF;
    std::memcpy(buffer, dos_pointer(dos_loader.io_buffer), n);
    return long(n);
}

void dos_libc_start(std::uintptr_t heap_start)
{
    // The heap runs from heap_start to the end of the loader's block: a start of 50000h in a block
    // of 400000h leaves 3B0000h bytes. heap_start must not exceed block_size, or the subtraction
    // wraps.
    rt_heap_init(heap, reinterpret_cast<void*>(heap_start), dos_loader.block_size - heap_start);
}

extern "C" {

// The asm label gives the function the linker symbol memcpy, which is also what calls generated by
// the compiler refer to.
void* dos_memcpy(void* destination, const void* source, std::size_t n) __asm__("memcpy");
void* dos_memcpy(void* destination, const void* source, std::size_t n)
{
    void* d = destination;
    std::size_t dwords = n >> 2;
    // For n = 11 this moves 2 dwords and then 3 bytes; EDI and ESI carry on from where the first
    // move stopped. The moves run upwards because the calling convention keeps the direction flag
    // clear.
    asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                 : "+D"(d), "+S"(source), "+c"(dwords)
                 : "r"(n & 3)
                 : "memory");
    return destination;
}

void* dos_memset(void* destination, int c, std::size_t n) __asm__("memset");
void* dos_memset(void* destination, int c, std::size_t n)
{
    void* d = destination;
    std::size_t dwords = n >> 2;
    // The cast keeps only the low byte of c, so 1ABh gives ABABABABh. AL then holds the same byte
    // for the tail of up to 3 bytes.
    const std::uint32_t pattern = std::uint8_t(c) * 0x01010101u;
    asm volatile("rep stosl\n\tmovl %3, %%ecx\n\trep stosb"
                 : "+D"(d), "+c"(dwords)
                 : "a"(pattern), "r"(n & 3)
                 : "memory");
    return destination;
}

// The compiler's helpers for 64-bit division.
std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d)
{
    std::uint64_t r;
    return rt_udivmod64(n, d, r);
}
std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d)
{
    std::uint64_t r;
    rt_udivmod64(n, d, r);
    return r;
}
std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder)
{
    std::uint64_t r;
    const std::uint64_t q = rt_udivmod64(n, d, r);
    // The remainder pointer may be null when the caller wants only the quotient.
    if (remainder != nullptr)
        *remainder = r;
    return q;
}
std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* remainder)
{
    std::int64_t r;
    const std::int64_t q = rt_divmod64(n, d, r);
    if (remainder != nullptr)
        *remainder = r;
    return q;
}
std::int64_t __divdi3(std::int64_t n, std::int64_t d)
{
    std::int64_t r;
    return rt_divmod64(n, d, r);
}
std::int64_t __moddi3(std::int64_t n, std::int64_t d)
{
    std::int64_t r;
    rt_divmod64(n, d, r);
    return r;
}

void* memmove(void* destination, const void* source, std::size_t n) { return rt_memmove(destination, source, n); }
int memcmp(const void* a, const void* b, std::size_t n) { return rt_memcmp(a, b, n); }
void* memchr(const void* s, int c, std::size_t n) { return rt_memchr(s, c, n); }
std::size_t strlen(const char* s) { return rt_strlen(s); }
int strcmp(const char* a, const char* b) { return rt_strcmp(a, b); }
int strncmp(const char* a, const char* b, std::size_t n) { return rt_strncmp(a, b, n); }
char* strchr(const char* s, int c) { return rt_strchr(s, c); }
char* strcpy(char* destination, const char* source) { return rt_strcpy(destination, source); }
char* strncpy(char* destination, const char* source, std::size_t n) { return rt_strncpy(destination, source, n); }

void* malloc(std::size_t size) { return rt_heap_alloc(heap, size); }
void free(void* block) { rt_heap_free(heap, block); }

void srand(unsigned seed) { rt_srand(random_state, seed); }
int rand() { return rt_rand(random_state); }

char* getenv(const char* name)
{
    // The environment: NAME=value strings, each with its zero, and one more zero at the end; DOS
    // keeps it within 32 KB. A program started without one has segment 0 in its PSP.
    if (dos_loader.environment == 0)
        return nullptr;
    const char* env = static_cast<const char*>(dos_pointer(dos_loader.environment));
    const std::size_t name_length = rt_strlen(name);
    std::size_t i = 0;
    constexpr std::size_t environment_limit = 32768;
    // An empty string marks the end of the environment, so a zero found where an entry should
    // start ends the search.
    while (i < environment_limit && env[i] != '\0') {
        const std::size_t start = i;
        while (i < environment_limit && env[i] != '\0')
            ++i;
        if (i - start > name_length && rt_strncmp(env + start, name, name_length) == 0 &&
            env[start + name_length] == '=')
            return const_cast<char*>(env + start + name_length + 1);
        ++i;
    }
    return nullptr;
}

int __cxa_atexit(void (*function)(void*), void* argument, void* /*dso*/)
{
    // With all 32 slots taken the function is refused and will not run at exit.
    if (exit_function_count == int(sizeof exit_functions / sizeof exit_functions[0]))
        return -1;
    exit_functions[exit_function_count++] = {function, argument};
    return 0;
}

int atexit(void (*function)())
{
    // The function gets a null argument that it does not expect; under the i386 C convention the
    // caller removes it from the stack again.
    return __cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(function)), nullptr, nullptr);
}

void* __dso_handle;

void exit(int status)
{
    while (exit_function_count > 0) {
        // The count drops before the call, so a function that registers another one reuses this
        // slot and the new one runs next, and a nested exit does not run the same function twice.
        const exit_function& f = exit_functions[--exit_function_count];
        f.function(f.argument);
    }
    // Comes after the exit functions, since they may still print.
    fflush(stdout);
    // Only the low byte of the status reaches the loader in AL, so exit(256) reports 0.
    asm volatile("lcall *%0" : : "m"(dos_loader.exit), "a"(status & 0xFF) : "memory");
    __builtin_unreachable();
}

int vsnprintf(char* buffer, std::size_t size, const char* format, va_list args)
{
    return rt_vsnprintf(buffer, size, format, args);
}

int snprintf(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = rt_vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int printf(const char* format, ...)
{
    char buffer[128];
    rt_output out{buffer, sizeof buffer, 0, 0, translate_flush};
    va_list args;
    va_start(args, format);
    const std::size_t n = rt_vformat(out, format, args);
    va_end(args);
    // Moves the rest of the local buffer on to stdout_output, not to DOS: the text may stay there
    // until that buffer fills, fflush is called or the program exits. A failed write can therefore
    // show up in the result of a later call.
    translate_flush(out);
    return stdout_failed ? -1 : int(n);
}

int puts(const char* text)
{
    put_stdout(text, rt_strlen(text));
    put_stdout("\n", 1);
    return stdout_failed ? EOF : 1;
}

int fputs(const char* text, FILE* stream)
{
    if (stream == stdout) {
        put_stdout(text, rt_strlen(text));
        return stdout_failed ? EOF : 0;
    }
    // Files opened by fopen are for reading only, so they are refused here.
    if (stream != stderr)
        return EOF;
    // Line feeds widen to CR LF here too, a line at a time.
    bool written = true;
    for (const char* line = text; *line != '\0';) {
        const char* end = line;
        while (*end != '\0' && *end != '\n')
            ++end;
        // The write stands before the && so that later lines are still tried after one has failed.
        written = write_handle(stderr_handle, line, std::size_t(end - line)) && written;
        if (*end == '\n') {
            written = write_handle(stderr_handle, "\r\n", 2) && written;
            ++end;
        }
        line = end;
    }
    return written ? 0 : EOF;
}

int fflush(FILE* stream)
{
    // A null stream means standard output alone, as no other stream here holds back output.
    if (stream == stdout || stream == nullptr)
        write_stdout(stdout_output);
    return stdout_failed && (stream == stdout || stream == nullptr) ? EOF : 0;
}

double strtod(const char* text, char** end) { return double(rt_strtold(text, end)); }

FILE* fopen(const char* path, const char* mode)
{
    if (rt_strcmp(mode, "r") != 0 && rt_strcmp(mode, "rt") != 0)
        return nullptr;
    const std::size_t length = rt_strlen(path);
    // The path needs room for its terminating zero too, hence >= rather than >.
    if (length == 0 || length >= dos_loader.io_buffer_size)
        return nullptr;
    rt_stream* s = nullptr;
    for (rt_stream& candidate : files)
        if (!candidate.file.in_use) {
            s = &candidate;
            break;
        }
    if (s == nullptr)
        return nullptr;
    std::memcpy(dos_pointer(dos_loader.io_buffer), path, length + 1);
    dos_regs r{};
    r.eax = dos_open_read;
    // A failed open leaves the slot free, since nothing in it has been changed yet.
    if (!dos_call(r))
        return nullptr;
    rt_file_start(s->file, int(r.eax & 0xFFFF));
    return s;
}

int getc(FILE* stream)
{
    if (stream == nullptr || !stream->file.in_use)
        return EOF;
    return rt_getc(stream->file);
}

int ungetc(int c, FILE* stream)
{
    if (stream == nullptr || !stream->file.in_use)
        return EOF;
    return rt_ungetc(c, stream->file);
}

int ferror(FILE* stream)
{
    if (stream == stdout)
        return stdout_failed;
    return stream != nullptr && stream->file.in_use && stream->file.failed;
}

char* fgets(char* buffer, int size, FILE* stream)
{
    if (stream == nullptr || !stream->file.in_use)
        return nullptr;
    return rt_fgets(buffer, size, stream->file);
}

int fclose(FILE* stream)
{
    if (stream == nullptr || !stream->file.in_use)
        return EOF;
    dos_regs r{};
    r.eax = dos_close;
    r.ebx = std::uint32_t(stream->file.handle);
    // The slot is given up even if DOS then reports an error, so a second fclose on it returns EOF
    // without closing the handle again.
    stream->file.in_use = false;
    return dos_call(r) ? 0 : EOF;
}

}  // extern "C"
