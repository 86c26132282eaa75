/* stddef.h -- BOOTX64.EFI's <stddef.h>, from the compiler's own type macros (mingw-w64's compiler's
   header only passes on to a C library's). */
#pragma once

typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;
typedef struct {
    long long ll __attribute__((__aligned__(__alignof__(long long))));
    long double ld __attribute__((__aligned__(__alignof__(long double))));
} max_align_t;
#define NULL nullptr
#define offsetof(type, member) __builtin_offsetof(type, member)
