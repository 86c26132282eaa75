// rt_strtod.h -- the run-time library's strtod, on which the settings reader's %lf conversion relies.
#pragma once

// strtod: leading white space, a sign, then "inf", "infinity" or "nan" (any case, "nan" with an optional
// bracketed tail), a hexadecimal number with a binary exponent, or a decimal one. end, when not null,
// receives the end of the number, or text itself when there was none (the result is then 0).
long double rt_strtold(const char* text, char** end);
