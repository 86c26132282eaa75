// uefi_libc.cpp -- the C library names of BOOTX64.EFI: the heap, memory and string functions, standard
// output to COM1 and the firmware's console, formatting, rand as tribute.exe has it, no files, no
// environment, and exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rt_format.h"
#include "rt_heap.h"
#include "rt_random.h"
#include "rt_strtod.h"
#include "rt_string.h"
#include "uefi_program.h"

// What a FILE* points to here. The functions below tell streams apart by address, so there must be
// just one object for each.
struct rt_stream {
    int kind;
};

namespace {

// Has no memory until uefi_libc_start hands it a block, so that call must come before the first
// malloc.
rt_heap heap;
// tribute.exe's generator, so that the stars fall where they fall there for the same seed.
rt_random random_state;

// Gathers small writes, so that text reaches uefi_output in larger pieces. It is also emptied by
// fflush, by a write to stderr and by exit.
char stdout_buffer[512];
rt_stream stdout_stream{1};
rt_stream stderr_stream{2};

// Functions registered to run at exit, the last first.
struct exit_function {
    void (*function)(void*);
    void* argument;
};
// A fixed table, so registering needs no heap. The 33rd pending registration is refused.
exit_function exit_functions[32];
int exit_function_count;

// The flush function of stdout_output. Resetting used marks the buffer empty; otherwise the same
// text would go out again.
void write_stdout(rt_output& out)
{
    uefi_output(out.buffer, out.used);
    out.used = 0;
}

rt_output stdout_output{stdout_buffer, sizeof stdout_buffer, 0, 0, write_stdout};

void put_stdout(const char* text, std::size_t length) { rt_put(stdout_output, text, length); }

// The flush function of printf's small local buffer: it moves the piece on into stdout's buffer,
// not straight to the console.
void translate_flush(rt_output& out)
{
    put_stdout(out.buffer, out.used);
    out.used = 0;
}

}  // namespace

FILE* stdout = &stdout_stream;
FILE* stderr = &stderr_stream;

void uefi_libc_start(void* start, std::size_t size) { rt_heap_init(heap, start, size); }

extern "C" {

// The instruction advances its registers, so a copy of the pointer is used and the original
// returned. It copies forwards a byte at a time, and n of 0 copies nothing. The memory clobber
// keeps the compiler from holding stale values across it.
void* memcpy(void* destination, const void* source, std::size_t n)
{
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(n) : : "memory");
    return destination;
}

// Only the low byte of c is stored: 0x1FF fills with 0xFF.
void* memset(void* destination, int c, std::size_t n)
{
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return destination;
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

// No environment: the firmware has none to give.
char* getenv(const char*) { return nullptr; }

// The compiler's code registers destructors of static objects here, each with its object as
// argument. The last parameter is ignored, so all entries share one list. Returns -1 when the
// table is full.
int __cxa_atexit(void (*function)(void*), void* argument, void* /*dso*/)
{
    if (exit_function_count == int(sizeof exit_functions / sizeof exit_functions[0]))
        return -1;
    exit_functions[exit_function_count++] = {function, argument};
    return 0;
}

int atexit(void (*function)())
{
    // The function is stored under the one-argument type and later called with a null argument.
    // The x86-64 convention passes that in a register, which a function without parameters
    // ignores.
    return __cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(function)), nullptr, nullptr);
}

// Compiler-made calls to __cxa_atexit pass this symbol's address, so it has to exist for the link.
void* __dso_handle;

void exit(int status)
{
    while (exit_function_count > 0) {
        // The count drops before the call, so a function that calls exit itself does not run
        // again, and one registered during the loop is run next.
        const exit_function& f = exit_functions[--exit_function_count];
        f.function(f.argument);
    }
    // Comes after the exit functions so that anything they print is shown too.
    fflush(stdout);
    uefi_finish(status);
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

// Text longer than the 128-byte buffer is not cut: rt_vformat empties it through translate_flush
// whenever it fills, and n counts the whole text.
int printf(const char* format, ...)
{
    char buffer[128];
    rt_output out{buffer, sizeof buffer, 0, 0, translate_flush};
    va_list args;
    va_start(args, format);
    const std::size_t n = rt_vformat(out, format, args);
    va_end(args);
    // Passes on the last, partly filled piece, which no full buffer has pushed out.
    translate_flush(out);
    return int(n);
}

int puts(const char* text)
{
    put_stdout(text, rt_strlen(text));
    put_stdout("\n", 1);
    return 1;
}

// Standard error goes where standard output goes.
int fputs(const char* text, FILE* stream)
{
    if (stream != stdout && stream != stderr)
        return EOF;
    put_stdout(text, rt_strlen(text));
    // Errors share stdout's buffer, which keeps the two in the order they were written, and are
    // then sent out at once with whatever was waiting.
    if (stream == stderr)
        write_stdout(stdout_output);
    return 0;
}

int fflush(FILE* stream)
{
    // A null stream means every stream, and the one shared buffer serves both. Any other pointer
    // is ignored.
    if (stream == stdout || stream == stderr || stream == nullptr)
        write_stdout(stdout_output);
    return 0;
}

double strtod(const char* text, char** end) { return double(rt_strtold(text, end)); }

// No files: the settings file is never there.
FILE* fopen(const char*, const char*) { return nullptr; }
// Reads answer as at the end of a file and ferror reports no error, so a reading loop stops at
// once.
int getc(FILE*) { return EOF; }
int ungetc(int, FILE*) { return EOF; }
int ferror(FILE*) { return 0; }
char* fgets(char*, int, FILE*) { return nullptr; }
int fclose(FILE*) { return EOF; }

}  // extern "C"
