// web_backend.cpp -- the video-library contract over an HTML canvas: probe, mode set, paced present,
// palette, wait and shutdown, each present and wait sleeping to its time on the reference timeline,
// held while the page pauses the demo's clock.
#include "web_backend.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vga_font_record.h"
#include "vid.h"
#include "vid_info_texts.h"
#include "web_pace.h"

std::uint32_t web_palette[256];

namespace {

// The page's side. The page hands the module its canvas (Module.canvas) and, when it keeps one, a
// timing log (Module.timing) of every present's and wait's time on its clock beside its reference tick.

// 1 with the canvas and its 2D context kept; 0 when the page has no canvas or the canvas gives no
// 2D context (it already holds another kind, or the browser has none).
EM_JS(int, js_probe, (), {
    var canvas = Module['canvas'];
    if (!canvas || typeof canvas.getContext !== 'function')
        return 0;
    var context = null;
    try {
        context = canvas.getContext('2d', {alpha: false});
    } catch (e) {
        context = null;
    }
    if (!context)
        return 0;
    Module['web'] = {canvas: canvas, context: context, image: null};
    return 1;
});

// The browser's own name, cut to fit size bytes with its terminator.
EM_JS(void, js_user_agent, (char* to, int size), {
    stringToUTF8(String(navigator.userAgent), to, size);
});

// Sizes the canvas to the mode and wraps the RGBA pixels at rgba (the module's memory never grows).
EM_JS(void, js_open, (int width, int height, const std::uint32_t* rgba), {
    var web = Module['web'];
    web.canvas.width = width;
    web.canvas.height = height;
    web.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});

// The clock reading at the timeline's tick 0, at the start and whenever the pace starts again; every
// origin is kept beside the clock reading at which it took effect, so that each wait's time can be
// laid against the deadline it was paced to.
EM_JS(void, js_log_origin, (double origin_ms, int again), {
    var timing = Module['timing'];
    if (timing) {
        // A start again after a stall: when, and how far it moved the origin on.
        if (again && timing.resyncs)
            timing.resyncs.push(performance.now(), origin_ms - timing.origin);
        timing.origin = origin_ms;
        timing.restarts += again;
        if (timing.origins)
            timing.origins.push(performance.now(), origin_ms);
    }
});

// Puts the RGBA pixels on the canvas, the whole frame at once.
EM_JS(void, js_put, (), {
    var web = Module['web'];
    web.context.putImageData(web.image, 0, 0);
});

// A present reached the canvas; ticks is its time on the reference timeline. The page's Module.shown
// is called once, at the first: the page is loading until then.
EM_JS(void, js_log_present, (double ticks), {
    var timing = Module['timing'];
    if (timing)
        timing.presents.push(performance.now(), ticks);
    var shown = Module['shown'];
    if (shown) {
        Module['shown'] = null;
        shown();
    }
});

// A wait begins at ticks; painted is 1 when the palette was repainted at its start.
EM_JS(void, js_log_wait, (double ticks, int ms, int painted), {
    var timing = Module['timing'];
    if (timing) {
        timing.waits.push(performance.now(), ticks, ms, painted);
        timing.waiting = 1;
    }
});

// The wait in progress has ended.
EM_JS(void, js_log_wait_end, (), {
    var timing = Module['timing'];
    if (timing)
        timing.waiting = 0;
});

// Returns once the page has started the demo's clock again: the page keeps, while paused, a promise
// (Module.resumed) that it settles after its resume call. A run the page has given up on (the viewer
// restarted the demo) is left paused for good, so that it never draws again.
EM_ASYNC_JS(void, js_until_resumed, (), {
    await Module['resumed'];
});

// Gives the canvas back black, as a closed window leaves nothing behind.
EM_JS(void, js_close, (), {
    var web = Module['web'];
    if (!web)
        return;
    web.image = null;
    web.context.fillStyle = '#000';
    web.context.fillRect(0, 0, web.canvas.width, web.canvas.height);
});

// Returns to the browser for one message task. A timer set from there is not held to the browser's
// 4 ms floor for timers set from timers (five deep and more), which would make every short sleep late.
EM_ASYNC_JS(void, js_hop, (), {
    var channel = Module['hopChannel'] || (Module['hopChannel'] = new MessageChannel());
    await new Promise(function (wake) {
        channel.port1.onmessage = wake;
        channel.port2.postMessage(null);
    });
});

// Sleeps ms milliseconds (0: lets the browser have its turn) after a hop. The last step is emscripten's
// own sleep, whose wake-up also ends the program cleanly when the demo returns after it.
void sleep_ms(unsigned ms)
{
    js_hop();
    emscripten_sleep(ms);
}

// The back-end's state, one record as the memory back-end's is.
struct canvas_state {
    std::uint32_t* rgba_pixels;   // the canvas's pixels
    std::uint8_t* front_frame;    // the copy of the last presented frame they are converted from
    std::uint8_t* back_storage;   // the back buffer
    bool mode_open;
    bool palette_changed;         // a palette write since the last paint
    web_pace pace;
};
canvas_state state;

void free_frames()
{
    std::free(state.rgba_pixels);
    std::free(state.front_frame);
    std::free(state.back_storage);
    state.rgba_pixels = nullptr;
    state.front_frame = nullptr;
    state.back_storage = nullptr;
    back_buffer = nullptr;
    state.mode_open = false;
}

// Sleeps until the page's clock reaches the tick; returns to the browser at least once, so that it
// paints what was put on the canvas. A deadline already passed costs that one yield only, which is
// how a late frame is caught up. A pause that began meanwhile (the page's events run only while this
// sleeps) holds it, and the deadline, moved on by the pause, is slept to afresh: nothing is shown and
// no wait ends while paused.
void sleep_until(std::int64_t ticks)
{
    for (;;) {
        while (state.pace.paused)
            js_until_resumed();
        const double origin = state.pace.origin_ms;
        const double deadline = web_pace_deadline(state.pace, ticks, emscripten_get_now());
        if (state.pace.origin_ms != origin)
            js_log_origin(state.pace.origin_ms, 1);
        const double left = deadline - emscripten_get_now();
        // Whole milliseconds, rounded up: a timer does not fire early, so this loop seldom runs twice.
        sleep_ms(left > 0 ? unsigned(std::ceil(left)) : 0);
        if (!state.pace.paused && (left <= 0 || state.pace.origin_ms + vid_ticks_to_ms(ticks) <= emscripten_get_now()))
            return;
    }
}

}  // namespace

void web_convert()
{
    const std::uint32_t count = vid_settings.frame_size;
    for (std::uint32_t i = 0; i < count; ++i)
        state.rgba_pixels[i] = web_palette[state.front_frame[i]];
}

void web_paint()
{
    js_put();
    state.palette_changed = false;
}

// The page's pause and resume (its control, its key, the page hidden and shown again), each with the
// page's clock reading at the event. A resume logs the origin it moved to, as a fresh start does.
extern "C" EMSCRIPTEN_KEEPALIVE void web_pause(double now_ms)
{
    if (state.mode_open)
        web_pace_pause(state.pace, now_ms);
}

extern "C" EMSCRIPTEN_KEEPALIVE double web_resume(double now_ms)
{
    const double stood = web_pace_resume(state.pace, now_ms);
    if (stood > 0)
        js_log_origin(state.pace.origin_ms, 0);
    return stood;
}

int vid_detect()
{
    if (!js_probe())
        return vid_detect_call_failed;
    vid_free_texts();
    std::memset(&vid_info, 0, sizeof vid_info);
    // Below 3.0, as the SDL back-end reports: a canvas has no CRTC timings.
    vid_info.version = 20;
    char vendor[vid_vendor_name_size];
    std::snprintf(vendor, sizeof vendor, "emscripten %d.%d.%d", __EMSCRIPTEN_major__, __EMSCRIPTEN_minor__,
                  __EMSCRIPTEN_tiny__);
    char agent[vid_product_revision_size];
    js_user_agent(agent, int(sizeof agent));
    vid_set_texts("canvas", vendor, "2D context", agent);
    std::memcpy(vid_info.signature, "WEB", 4);
    // The memory the canvas holds for the preset mode's RGBA pixels.
    vid_info.memory_kb = 800u * 600u * 4u / 1024u;
    return vid_detect_found;
}

int vid_set_mode(const char* /*settings_path*/)
{
    free_frames();
    if (vid_detect() != vid_detect_found)
        return vid_mode_no_display;
    // A page has no files, so there is no settings file to read: the reader's answer for a file that
    // does not open, with no CRTC timings.
    vid_settings.use_crtc = 0;
    vid_settings.use_mtrr_wc = 0;
    // The canvas shows palette indices only; full screen is the page's, asked for by its user.
    if (vid_settings.bpp != 8 || vid_settings.width == 0 || vid_settings.height == 0)
        return vid_mode_no_match;
    vid_settings.mode = 0;
    vid_settings.use_lfb = 0;
    vid_settings.bytes_per_pixel = 1;
    vid_derive_mode_fields();
    state.rgba_pixels = static_cast<std::uint32_t*>(std::calloc(vid_settings.frame_size, sizeof(std::uint32_t)));
    state.front_frame = static_cast<std::uint8_t*>(std::calloc(vid_settings.frame_size, 1));
    state.back_storage = static_cast<std::uint8_t*>(std::calloc(vid_settings.frame_size, 1));
    if (!state.rgba_pixels || !state.front_frame || !state.back_storage) {
        free_frames();
        return vid_mode_no_memory;
    }
    back_buffer = state.back_storage;
    for (std::uint32_t& entry : web_palette)
        entry = 0xFF000000u;
    state.palette_changed = false;
    js_open(vid_settings.width, vid_settings.height, state.rgba_pixels);
    state.mode_open = true;
    web_pace_start(state.pace, emscripten_get_now());
    js_log_origin(state.pace.origin_ms, 0);
    return vid_mode_no_file;
}

int vid_flip(int wait)
{
    if (!state.mode_open)
        return -1;
    // The conversion is done before the sleep, so that at the retrace only the paint is left.
    std::memcpy(state.front_frame, back_buffer, vid_settings.frame_size);
    web_convert();
    const std::int64_t ticks = vid_timeline_present(state.pace.timeline, wait);
    sleep_until(ticks);
    web_paint();
    js_log_present(double(ticks));
    return 0;
}

int vid_set_color(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    web_palette[index] = 0xFF000000u | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | r;
    state.palette_changed = true;
    return 0;
}

void vid_delay(std::uint32_t ms)
{
    // Palette writes since the last paint go on the canvas at the start of the wait they precede.
    const bool repaint = state.mode_open && state.palette_changed;
    if (repaint) {
        web_convert();
        web_paint();
    }
    js_log_wait(double(state.pace.timeline.now), int(ms), repaint ? 1 : 0);
    sleep_until(vid_timeline_wait(state.pace.timeline, ms));
    js_log_wait_end();
}

void vid_shutdown()
{
    js_close();
    free_frames();
    vid_free_texts();
}

vid_font vid_select_font(std::uint8_t width, std::uint8_t height) { return vga_font_record(width, height); }
