// scene_state.cpp -- the one instance of the scene state that the flight, the approach and the flash share.
#include "demo.h"

scene_state scene = scene_start;

void scene_reset() { scene = scene_start; }
