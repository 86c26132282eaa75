// divide.cpp -- a program that divides by zero after printing a line: the loader reports the
// exception with its vector and address and ends with a non-zero status.
#include <cstdio>

int main()
{
    std::printf("dividing by zero\n");
    std::fflush(stdout);
    volatile int zero = 0;
    return 1000 / zero;
}
