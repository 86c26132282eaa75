// hello.cpp -- the smallest DOS program: a static object built before main and destroyed after it,
// a formatted line on standard output and exit status 3.
#include <cstdio>

namespace {

bool constructed;
bool main_ran;

struct announcer {
    announcer() { constructed = true; }
    ~announcer()
    {
        std::printf(constructed && main_ran ? "constructor, main, destructor in order\n" : "out of order\n");
    }
};
announcer greeting;

}  // namespace

int main()
{
    main_ran = constructed;
    std::printf("hello from protected mode, %d + %d = %d\n", 2, 3, 2 + 3);
    return 3;
}
