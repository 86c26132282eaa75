// sdl_calls.cpp -- the wrappers behind sdl_calls.h: each writes its call down, then calls SDL's own.
#include "sdl_calls.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "sdl_backend.h"

// Takes the place of the SDL functions at link time: the linker sends a call to SDL_Flip to
// __wrap_SDL_Flip, and __real_SDL_Flip reaches the library. The wrappers append to the global
// vectors below, which tests read back, compare or reduce to one hash. Painting calls also store
// hashes of the pixels and palette, so a whole run can be compared without keeping its frames.
// Tests set the switches and the clock before the calls they watch. Nothing here empties the
// vectors, so a test that counts from a certain point clears them first.
std::vector<std::string> sdl_calls;
std::vector<sdl_shown> sdl_flips;
std::vector<sdl_paint> sdl_paints;
std::vector<std::uint64_t> sdl_delay_palettes;
bool sdl_calls_skip_delays = false;
std::uint32_t sdl_calls_ticks = 1234;
std::int64_t (*sdl_calls_now)() = nullptr;
std::vector<std::int64_t> sdl_set_colors_at;

namespace {

void note(const char* format, auto... values)
{
    // A longer line is cut to 159 characters and its terminating zero, never written past the end.
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    sdl_calls.emplace_back(line);
}

std::uint64_t fnv(std::uint64_t h, const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

constexpr std::uint64_t fnv_start = 1469598103934665603ull;

// A frame's hash, FNV-1a's steps over 8 bytes at a time: a whole run hashes thousands of frames.
std::uint64_t frame_hash(const SDL_Surface* surface)
{
    const std::size_t size = std::size_t(surface->pitch) * std::size_t(surface->h);
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels);
    std::uint64_t h = fnv_start;
    std::size_t i = 0;
    // Whole words first, then fnv takes the 0 to 7 bytes left: a size of 19 gives two words and 3
    // single bytes. The rows' padding is hashed too, as size counts the pitch and not the width.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // Copied because the pixels need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    return fnv(h, p + i, size - i);
}

// The pixels come from the surface given, the palette from sdl_screen's surface.
sdl_shown shown_now(SDL_Surface* surface)
{
    return {frame_hash(surface), sdl_palette_hash(), sdl_calls_now ? sdl_calls_now() : 0};
}

}  // namespace

std::uint64_t sdl_calls_hash(const std::vector<std::string>& lines)
{
    std::uint64_t h = fnv_start;
    // The size plus one takes in each string's ending zero, which keeps line boundaries in the
    // hash: "ab", "c" and "a", "bc" give different byte sequences.
    for (const std::string& l : lines)
        h = fnv(h, l.c_str(), l.size() + 1);
    return h;
}

std::uint64_t sdl_palette_hash()
{
    // Before a mode is set, or without a palette, the answer is 0 instead of a hash.
    if (sdl_screen.surface == nullptr || sdl_screen.surface->format->palette == nullptr)
        return 0;
    const SDL_Palette* p = sdl_screen.surface->format->palette;
    std::uint64_t h = fnv_start;
    // Three bytes are the red, green and blue of an SDL_Color; its fourth byte holds no colour and
    // stays out.
    for (int i = 0; i < p->ncolors; ++i)
        h = fnv(h, &p->colors[i], 3);
    return h;
}

extern "C" {

int __real_SDL_Init(Uint32 flags);
int __real_SDL_WasInit(Uint32 flags);
void __real_SDL_Quit();
const SDL_VideoInfo* __real_SDL_GetVideoInfo();
char* __real_SDL_VideoDriverName(char* name, int length);
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_SDL_Flip(SDL_Surface* surface);
int __real_SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count);
void __real_SDL_UpdateRect(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
void __real_SDL_Delay(Uint32 ms);
void __real_SDL_WM_SetCaption(const char* title, const char* icon);
int __real_SDL_PollEvent(SDL_Event* event);
int __real_SDL_LockSurface(SDL_Surface* surface);
void __real_SDL_UnlockSurface(SDL_Surface* surface);

int __wrap_SDL_Init(Uint32 flags)
{
    note("SDL_Init %#x", unsigned(flags));
    return __real_SDL_Init(flags);
}

int __wrap_SDL_WasInit(Uint32 flags)
{
    note("SDL_WasInit %#x", unsigned(flags));
    return __real_SDL_WasInit(flags);
}

void __wrap_SDL_Quit()
{
    note("SDL_Quit");
    __real_SDL_Quit();
}

const SDL_VideoInfo* __wrap_SDL_GetVideoInfo()
{
    note("SDL_GetVideoInfo");
    return __real_SDL_GetVideoInfo();
}

char* __wrap_SDL_VideoDriverName(char* name, int length)
{
    note("SDL_VideoDriverName %d", length);
    return __real_SDL_VideoDriverName(name, length);
}

SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    note("SDL_SetVideoMode %d %d %d %#x", width, height, bpp, unsigned(flags));
    return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __wrap_SDL_Flip(SDL_Surface* surface)
{
    note("SDL_Flip");
    // Taken before the real flip, so the time is when the back-end asked for it, not when SDL
    // returned.
    sdl_flips.push_back(shown_now(surface));
    sdl_paints.push_back({'F', sdl_flips.back()});
    return __real_SDL_Flip(surface);
}

int __wrap_SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count)
{
    // Built as a string and not through note, since a full palette of 256 entries would far
    // outgrow its buffer.
    std::string line = "SDL_SetColors " + std::to_string(first) + " " + std::to_string(count);
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(colours[i].r) + " " + std::to_string(colours[i].g) + " " +
                std::to_string(colours[i].b);
    sdl_calls.push_back(line);
    sdl_set_colors_at.push_back(sdl_calls_now ? sdl_calls_now() : 0);
    const int result = __real_SDL_SetColors(surface, colours, first, count);
    // Taken after the real call, so that the hash holds the new colours; the time pushed above is
    // from before it.
    sdl_paints.push_back({'C', shown_now(surface)});
    return result;
}

void __wrap_SDL_UpdateRect(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    note("SDL_UpdateRect %d %d %u %u", int(x), int(y), unsigned(w), unsigned(h));
    __real_SDL_UpdateRect(surface, x, y, w, h);
    sdl_paints.push_back({'U', shown_now(surface)});
}

void __wrap_SDL_Delay(Uint32 ms)
{
    note("SDL_Delay %u", unsigned(ms));
    sdl_delay_palettes.push_back(sdl_palette_hash());
    // The line and the palette hash are already stored, so a skipped wait leaves the same record
    // as a real one.
    if (!sdl_calls_skip_delays)
        __real_SDL_Delay(ms);
}

Uint32 __wrap_SDL_GetTicks()
{
    note("SDL_GetTicks");
    // SDL's own clock is not asked, which makes this the one wrapper without a __real_ call.
    return sdl_calls_ticks;
}

void __wrap_SDL_WM_SetCaption(const char* title, const char* icon)
{
    // A null pointer must not reach %s, so a dash stands in the log; SDL still gets the null.
    note("SDL_WM_SetCaption %s %s", title ? title : "-", icon ? icon : "-");
    __real_SDL_WM_SetCaption(title, icon);
}

int __wrap_SDL_PollEvent(SDL_Event* event)
{
    note("SDL_PollEvent");
    return __real_SDL_PollEvent(event);
}

int __wrap_SDL_LockSurface(SDL_Surface* surface)
{
    note("SDL_LockSurface");
    return __real_SDL_LockSurface(surface);
}

void __wrap_SDL_UnlockSurface(SDL_Surface* surface)
{
    note("SDL_UnlockSurface");
    __real_SDL_UnlockSurface(surface);
}

}  // extern "C"
