// tribute_main.cpp -- the entry of tribute.exe: the demo, on whichever back-end is linked.
#include "demo.h"

int main() { return demo_main(); }
