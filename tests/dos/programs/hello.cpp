// hello.cpp -- the smallest DOS program: a constructor and a destructor around main, a line on
// standard output and exit status 3.
#include <cstdio>

namespace {

struct announcer {
    announcer() { std::printf("constructed\n"); }
    ~announcer() { std::printf("destroyed\n"); }
};
announcer greeting;

}  // namespace

int main()
{
    std::printf("hello from protected mode, %d + %d = %d\n", 2, 3, 2 + 3);
    return 3;
}
