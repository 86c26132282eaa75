// web_main.cpp -- tribute-web's entry: the demo's scenes in demo_main's order, each named to the page as
// it begins (the page labels its canvas with the scene now playing), and demo_main's exit status.
#include <emscripten.h>

#include <cstdio>

#include "demo.h"

namespace {

// Hands the scene's name to the page's Module.scene, when it has one.
EM_JS(void, js_scene, (const char* name), {
    var scene = Module['scene'];
    if (scene)
        scene(UTF8ToString(name));
});

}  // namespace

int main()
{
    for (const demo_scene& s : demo_scene_list) {
        js_scene(s.name);
        s.run();
    }
    // As demo_main: a closing message that could not be written is no success.
    if (std::ferror(stdout)) {
        std::fputs("cannot write the closing message to standard output\n", stderr);
        return 1;
    }
    return 0;
}
