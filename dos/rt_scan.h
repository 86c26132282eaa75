// rt_scan.h -- the run-time library's sscanf: the conversions the settings reader needs.
#pragma once

#include <cstdarg>

// Converts text as sscanf does with blanks in the format matching any run of white space (none
// included), other characters matching themselves, and the directives %d %i %u %x (with hh, h, l, ll),
// %f %e %g (float, with l double, with L long double), %s and %c (with a width), %n and %%;
// * suppresses the assignment. Numbers take the 32-bit C library's rules: an optional sign, a minus
// negating an unsigned value, a value beyond the type's range held at the type's limit before it is
// narrowed to the target. Returns the number of values stored, or -1 when the text ended before
// the first conversion.
int rt_vscan(const char* text, const char* format, std::va_list args);

// strtod: leading white space, a sign, then "inf", "infinity" or "nan" (any case, "nan" with an optional
// bracketed tail), a hexadecimal number with a binary exponent, or a decimal one. end, when not null,
// receives the end of the number, or text itself when there was none (the result is then 0).
long double rt_strtold(const char* text, char** end);
