// window_expose.cpp -- takes a shown window's pixels away and times how soon the program paints them
// again: waits until the window shows a given picture, then covers it with a window of its own (cover),
// unmaps and maps it again (unmap), or has the window manager minimize and then restore it (minimize;
// a window manager with no minimize, as evilwm, hides it by switching to its next virtual desktop and
// back, which unmaps and maps it the same way), and reads the window's pixels back until they equal
// the picture again.
// Usage: window_expose WINDOW-ID PICTURE.rgb ACTION BOUND-MS
//   PICTURE.rgb: the window's size in 8-bit R, G, B triples, row by row (ImageMagick's rgb: format).
// Prints how long each step took; status 0 when the picture came back within BOUND-MS, 1 when it did
// not (or the step did not take the pixels away), 2 for bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

int x_errors = 0;
int note_x_error(Display*, XErrorEvent*)
{
    ++x_errors;
    return 0;
}

double ms_since(clock_type::time_point from)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct target {
    Display* display;
    Window window;
    int width, height;
    std::vector<std::uint8_t> picture;   // RGB
};

// Whether the window's pixels now are the picture; false as well when they cannot be read (the window
// is not viewable).
bool shows_picture(const target& t)
{
    XImage* image = XGetImage(t.display, t.window, 0, 0, unsigned(t.width), unsigned(t.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool same = true;
    const std::uint8_t* want = t.picture.data();
    for (int y = 0; y < t.height && same; ++y)
        for (int x = 0; x < t.width; ++x, want += 3) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned r = unsigned((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            const unsigned g = unsigned((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            const unsigned b = unsigned((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            if (r != want[0] || g != want[1] || b != want[2]) {
                same = false;
                break;
            }
        }
    XDestroyImage(image);
    return same;
}

bool viewable(const target& t)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(t.display, t.window, &a) != 0 && a.map_state == IsViewable;
}

// Polls until the window shows the picture; the time it took, or a negative number after limit_ms.
double until_picture(const target& t, double limit_ms)
{
    const auto from = clock_type::now();
    for (;;) {
        if (shows_picture(t))
            return ms_since(from);
        if (ms_since(from) > limit_ms)
            return -1;
        pause_ms(2);
    }
}

// Asks the window manager to show virtual desktop number (EWMH's _NET_CURRENT_DESKTOP).
void switch_desktop(const target& t, long number)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = DefaultRootWindow(t.display);
    e.xclient.message_type = XInternAtom(t.display, "_NET_CURRENT_DESKTOP", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = number;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(t.display, DefaultRootWindow(t.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(t.display, False);
}

bool until_viewable(const target& t, bool wanted, double limit_ms)
{
    const auto from = clock_type::now();
    while (viewable(t) != wanted) {
        if (ms_since(from) > limit_ms)
            return false;
        pause_ms(2);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: window_expose WINDOW-ID PICTURE.rgb cover|unmap|minimize BOUND-MS\n");
        return 2;
    }
    const std::string action = argv[3];
    const double bound_ms = std::atof(argv[4]);
    target t{};
    t.display = XOpenDisplay(nullptr);
    if (t.display == nullptr) {
        std::fprintf(stderr, "window_expose: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(note_x_error);
    t.window = Window(std::strtoul(argv[1], nullptr, 0));
    XWindowAttributes a{};
    if (XGetWindowAttributes(t.display, t.window, &a) == 0) {
        std::fprintf(stderr, "window_expose: no window %s\n", argv[1]);
        return 2;
    }
    t.width = a.width;
    t.height = a.height;
    std::ifstream in(argv[2], std::ios::binary);
    t.picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (t.picture.size() != std::size_t(t.width) * std::size_t(t.height) * 3) {
        std::fprintf(stderr, "window_expose: %s holds %zu bytes, not the window's %d x %d in RGB\n", argv[2],
                     t.picture.size(), t.width, t.height);
        return 2;
    }
    if (action != "cover" && action != "unmap" && action != "minimize") {
        std::fprintf(stderr, "window_expose: unknown action %s\n", action.c_str());
        return 2;
    }

    // The picture first, as the program shows it when the step begins (the caller starts this early).
    if (until_picture(t, 30000) < 0) {
        std::printf("%s: the window never showed the picture\n", action.c_str());
        return 1;
    }

    Window cover = 0;
    if (action == "cover") {
        // A plain window of the same size over it, which no window manager moves (override-redirect).
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(t.display, t.window, DefaultRootWindow(t.display), 0, 0, &x, &y, &child);
        XSetWindowAttributes set{};
        set.override_redirect = True;
        set.background_pixel = 0x00ff00ff;
        cover = XCreateWindow(t.display, DefaultRootWindow(t.display), x, y, unsigned(t.width), unsigned(t.height), 0,
                              CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
        XMapRaised(t.display, cover);
    } else if (action == "unmap") {
        XUnmapWindow(t.display, t.window);
    } else {
        XIconifyWindow(t.display, t.window, DefaultScreen(t.display));
    }
    XSync(t.display, False);
    bool by_desktop = false;
    if (action == "minimize" && !until_viewable(t, false, 500)) {
        by_desktop = true;
        switch_desktop(t, 1);
        std::printf("minimize: the window manager does not minimize; it hides the window on another desktop instead\n");
    }
    if (action != "cover" && !until_viewable(t, false, 2000)) {
        std::printf("%s: the window stayed viewable\n", action.c_str());
        return 1;
    }
    // Gone for a moment, as a user's other window would hide it; the pixels must be gone too, or the
    // server kept them and nothing is tested.
    pause_ms(150);
    if (action == "cover" && shows_picture(t)) {
        std::printf("cover: the covered window still reads as the picture (the server keeps its pixels)\n");
        return 1;
    }

    const auto back_at = clock_type::now();
    if (action == "cover") {
        XDestroyWindow(t.display, cover);
    } else if (by_desktop) {
        switch_desktop(t, 0);
    } else {
        // What a task bar does to bring a window back.
        XMapRaised(t.display, t.window);
    }
    XSync(t.display, False);
    if (action != "cover" && !until_viewable(t, true, 2000)) {
        std::printf("%s: the window did not come back\n", action.c_str());
        return 1;
    }
    const double mapped_ms = ms_since(back_at);
    const double painted_ms = until_picture(t, 2000);
    const double total_ms = painted_ms < 0 ? -1 : ms_since(back_at);
    if (total_ms < 0) {
        std::printf("%s: the picture did not come back within 2 s%s\n", action.c_str(),
                    x_errors ? " (the window's pixels could not always be read)" : "");
        return 1;
    }
    std::printf("%s: the picture back %.1f ms after the window was uncovered (viewable after %.1f ms), bound %.0f ms\n",
                action.c_str(), total_ms, mapped_ms, bound_ms);
    return total_ms <= bound_ms ? 0 : 1;
}
