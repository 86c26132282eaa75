// rt_file.h -- the run-time library's text files for reading: buffered, carriage returns before line
// feeds dropped as DOS text mode does.
#pragma once

#include <cstddef>

struct rt_file {
    int handle;
    bool in_use;
    bool at_end;
    bool failed;
    int pending;               // the byte read after a lone carriage return, or -1
    int pushed;                // the character ungetc gave back, or -1
    std::size_t position, length;
    unsigned char buffer[512];
};

// The platform's read from an open handle: the bytes read, 0 at the end, -1 on a read error.
long rt_read_handle(int handle, void* buffer, std::size_t size);

// Prepares f for reading the open handle.
void rt_file_start(rt_file& f, int handle);
// The next character with CR LF read as LF, or -1 at the end or after a read error.
int rt_getc(rt_file& f);
// ungetc: c comes back as the next character; -1 (and nothing kept) when c is -1 or one is held already.
int rt_ungetc(int c, rt_file& f);
// fgets: up to n - 1 characters, through the first line feed, then a terminator; null when the end
// or an error came before any character.
char* rt_fgets(char* s, int n, rt_file& f);
