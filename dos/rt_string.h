// rt_string.h -- the run-time library's string and memory functions behind the C names.
#pragma once

#include <cstddef>

int rt_memcmp(const void* a, const void* b, std::size_t n);
// The first byte c in the n bytes at s, or null.
void* rt_memchr(const void* s, int c, std::size_t n);
// Copies n bytes between blocks that may overlap.
void* rt_memmove(void* destination, const void* source, std::size_t n);
std::size_t rt_strlen(const char* s);
int rt_strcmp(const char* a, const char* b);
int rt_strncmp(const char* a, const char* b, std::size_t n);
// The first c in s (the terminator counts), or null.
char* rt_strchr(const char* s, int c);
char* rt_strcpy(char* destination, const char* source);
// Copies at most n characters and fills the rest of the n with zeros, as strncpy does.
char* rt_strncpy(char* destination, const char* source, std::size_t n);
