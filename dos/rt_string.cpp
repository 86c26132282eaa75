// rt_string.cpp -- string and memory functions, byte by byte; bytes compare as unsigned char.
#include "rt_string.h"

int rt_memcmp(const void* a, const void* b, std::size_t n)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    // The first differing byte decides the result; with n at 0 no byte is read and the blocks
    // count as equal.
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// Only the low eight bits of c are compared, so -1 finds a byte of 0xFF.
void* rt_memchr(const void* s, int c, std::size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(s);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == static_cast<unsigned char>(c))
            return const_cast<unsigned char*>(p + i);
    return nullptr;
}

void* rt_memmove(void* destination, const void* source, std::size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    // The direction keeps source bytes from being overwritten before they are read: a destination
    // below the source is filled from the front, one above it from the back.
    if (d < s) {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
    } else if (d > s) {
        for (std::size_t i = n; i > 0; --i)
            d[i - 1] = s[i - 1];
    }
    return destination;
}

std::size_t rt_strlen(const char* s)
{
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

int rt_strcmp(const char* a, const char* b)
{
    // The largest count never runs out first, so a difference or the terminator ends the
    // comparison.
    return rt_strncmp(a, b, std::size_t(-1));
}

int rt_strncmp(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        // Both characters are equal here, so a zero means both strings ended together.
        if (x == 0)
            return 0;
    }
    return 0;
}

char* rt_strchr(const char* s, int c)
{
    const char wanted = static_cast<char>(c);
    for (;; ++s) {
        // Tested before the end check, so that a search for 0 finds the terminator.
        if (*s == wanted)
            return const_cast<char*>(s);
        if (*s == '\0')
            return nullptr;
    }
}

char* rt_strcpy(char* destination, const char* source)
{
    char* d = destination;
    // The terminator is copied before the loop ends; the destination must have room for it.
    while ((*d++ = *source++) != '\0') {
    }
    return destination;
}

char* rt_strncpy(char* destination, const char* source, std::size_t n)
{
    std::size_t i = 0;
    // A source of n or more characters fills the destination without a terminator.
    for (; i < n && source[i] != '\0'; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = '\0';
    return destination;
}
