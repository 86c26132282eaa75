// sanitize_keep_loaded.cpp -- built into tribute-sdl and tribute-pc under the sanitizers alone: the
// libraries the process loads stay loaded until it ends, so that the leak check can name their modules.

// SDL 2 unloads the X11 and D-Bus libraries it loaded once the display is given back; what they kept
// allocated is then reported at exit with frames in no module, which no suppression could name without
// hiding this program's own leaks too. Defined in the executable (and exported by the build), this
// dlclose comes before the C library's for every library of the process, and unloads nothing.
extern "C" int dlclose(void*)
{
    return 0;
}
