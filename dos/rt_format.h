// rt_format.h -- the run-time library's printf formatting, into a bounded buffer or a flushed stream.
#pragma once

#include <cstdarg>
#include <cstddef>

// Where formatted characters go. With a flush, a full buffer is handed to it and emptied; without,
// characters beyond the buffer are counted but dropped.
struct rt_output {
    char* buffer;
    std::size_t size;
    std::size_t used;
    std::size_t total;                   // every character produced, kept or dropped
    void (*flush)(rt_output& out);       // empties the buffer, or null
};

// Appends the characters to out.
void rt_put(rt_output& out, const char* text, std::size_t length);

// Formats as printf does: flags - + space # 0, width and precision (also *), lengths hh h l ll z t j,
// conversions d i u o x X c s p %. An unknown conversion is copied as it stands.
// Returns the number of characters produced.
std::size_t rt_vformat(rt_output& out, const char* format, std::va_list args);

// vsnprintf: at most size - 1 characters and a terminator when size is not 0; returns the length
// the whole text would have.
int rt_vsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args);
