// rt_file.cpp -- buffered text reading over the platform's handle reads.
#include "rt_file.h"

namespace {

// Hands out raw bytes, refilling the buffer once position reaches length. The end and a read error
// both stick, so later calls return -1 without another read of the handle.
int next_byte(rt_file& f)
{
    if (f.position == f.length) {
        if (f.at_end || f.failed)
            return -1;
        const long n = rt_read_handle(f.handle, f.buffer, sizeof f.buffer);
        if (n <= 0) {
            if (n < 0)
                f.failed = true;
            else
                f.at_end = true;
            return -1;
        }
        f.position = 0;
        f.length = std::size_t(n);
    }
    return f.buffer[f.position++];
}

}  // namespace

void rt_file_start(rt_file& f, int handle)
{
    f.handle = handle;
    f.in_use = true;
    f.at_end = false;
    f.failed = false;
    f.pending = -1;
    f.pushed = -1;
    // Equal values mark the buffer as used up, so the first read fills it.
    f.position = f.length = 0;
}

int rt_getc(rt_file& f)
{
    // The pushed character goes before pending: after CR then 'A', the CR is returned with 'A'
    // pending, and an ungot CR must precede that 'A'.
    if (f.pushed >= 0) {
        const int c = f.pushed;
        f.pushed = -1;
        return c;
    }
    if (f.pending >= 0) {
        const int c = f.pending;
        f.pending = -1;
        return c;
    }
    const int c = next_byte(f);
    if (c != '\r')
        return c;
    const int after = next_byte(f);
    if (after == '\n')
        return '\n';
    // At the end this stores -1, which simply leaves pending empty.
    f.pending = after;
    return '\r';
}

int rt_ungetc(int c, rt_file& f)
{
    if (c < 0 || f.pushed >= 0)
        return -1;
    f.pushed = static_cast<unsigned char>(c);
    return f.pushed;
}

char* rt_fgets(char* s, int n, rt_file& f)
{
    if (n <= 0)
        return nullptr;
    int i = 0;
    while (i < n - 1) {
        const int c = rt_getc(f);
        if (c < 0)
            break;
        s[i++] = char(c);
        if (c == '\n')
            break;
    }
    // With n of 1 nothing is read and an empty string results.
    if (i == 0 && n > 1)
        return nullptr;
    s[i] = '\0';
    return s;
}
