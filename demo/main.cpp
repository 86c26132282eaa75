// main.cpp -- the program entry of both builds: the back-end is whichever library is linked.
#include "demo.h"

int main() { return demo_main(); }
