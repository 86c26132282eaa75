// make_icon.cpp -- draws the desktop icon from one set of shapes: the flight's night, two stepped ridges
// in the flight's blues under a few stars, and the white flash above them. The same shapes give the
// scalable picture and the PNG of each size, and a PNG is fitted to its pixels, so that it stays
// recognisable down to 16 x 16: the ridges' steps and the stars fall on whole pixels, and every part
// keeps at least one pixel.
//   make_icon --png SIZE FILE    SIZE x SIZE pixels (16 to 1024), RGBA
//   make_icon --svg FILE         the scalable picture (a 256 x 256 view box)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "png_write.h"

namespace {

// The picture is laid out on a grid of 256 units a side.
constexpr double units = 256;

struct colour {
    int r, g, b;
};
constexpr colour night = {6, 10, 28};
constexpr colour far_blue = {28, 74, 142};    // the far ridge, a little lighter than the demo's (20, 60, 120)
constexpr colour near_blue = {30, 140, 186};  // the near ridge, after the demo's (20, 120, 160)
constexpr colour white = {255, 255, 255};

constexpr double corner = 40;   // the radius of the rounded square's corners

// A ridge: bars of equal width standing on the bottom edge, each with its top.
struct ridge {
    colour fill;
    double left;
    double width;
    std::vector<double> tops;
};
const ridge ridges[] = {
    {far_blue, 0, 32, {150, 138, 144, 124, 132, 124, 118, 140}},
    {near_blue, 0, 64, {200, 188, 206, 194}},
};

// The stars: squares with their centre and side.
struct star {
    double x, y, side;
};
const star stars[] = {{44, 54, 12}, {100, 26, 9}, {30, 104, 9}, {70, 118, 8}, {236, 24, 8}};

// The flash: a glow that fades outwards, a round core and four long, thin rays narrowing to points.
constexpr double flash_x = 172, flash_y = 80;
constexpr double glow_radius = 60;
struct glow_stop {
    double at, opacity;   // at: the distance from the centre over glow_radius
};
constexpr glow_stop glow_stops[] = {{0, 0.65}, {0.45, 0.22}, {1, 0}};
constexpr double core_radius = 16;
constexpr double ray_length = 72, ray_width = 16;
// Up to this size the flash is set in whole pixels: a cross of one-pixel rays around a small core.
constexpr int pixel_flash_largest = 32;

// The glow's opacity at distance t (in glow radii) from the centre: straight between the stops.
double glow_at(double t)
{
    for (std::size_t i = 1; i < std::size(glow_stops); ++i)
        if (t <= glow_stops[i].at) {
            const glow_stop& a = glow_stops[i - 1];
            const glow_stop& b = glow_stops[i];
            return a.opacity + (b.opacity - a.opacity) * (t - a.at) / (b.at - a.at);
        }
    return 0;
}

struct canvas {
    int size;
    std::vector<double> r, g, b, a;   // straight colour, 0 to 1, and coverage
};

// Paints coverage (0 to 1) of one pixel with c over what is there, within the rounded square.
void paint(canvas& k, int x, int y, double coverage, colour c, double opacity)
{
    const std::size_t at = std::size_t(y) * std::size_t(k.size) + std::size_t(x);
    const double f = std::clamp(coverage, 0.0, 1.0) * opacity;
    k.r[at] += (c.r / 255.0 - k.r[at]) * f;
    k.g[at] += (c.g / 255.0 - k.g[at]) * f;
    k.b[at] += (c.b / 255.0 - k.b[at]) * f;
}

// How much of pixel (x, y) the shape inside(u, v) covers, u and v in pixels, by 16 x 16 samples.
template <typename inside_fn>
double coverage(int x, int y, inside_fn inside)
{
    int hits = 0;
    for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx)
            hits += inside(x + (sx + 0.5) / 16, y + (sy + 0.5) / 16) ? 1 : 0;
    return hits / 256.0;
}

bool in_rounded_square(double u, double v, double side, double radius)
{
    const double cx = std::clamp(u, radius, side - radius), cy = std::clamp(v, radius, side - radius);
    return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= radius * radius && u >= 0 && v >= 0 && u <= side &&
           v <= side;
}

// An edge on the grid of units, moved to the nearest whole pixel.
int snap(double at_units, int size)
{
    return int(std::lround(at_units * size / units));
}

// A rectangle of whole pixels [x0, x1) x [y0, y1), painted opaque.
void fill_pixels(canvas& k, int x0, int y0, int x1, int y1, colour c)
{
    for (int y = std::max(0, y0); y < std::min(k.size, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(k.size, x1); ++x)
            paint(k, x, y, 1, c, 1);
}

std::vector<std::uint8_t> draw(int size)
{
    canvas k{size, {}, {}, {}, {}};
    const std::size_t n = std::size_t(size) * std::size_t(size);
    k.r.assign(n, night.r / 255.0);
    k.g.assign(n, night.g / 255.0);
    k.b.assign(n, night.b / 255.0);
    k.a.assign(n, 0);
    const double scale = size / units;

    for (const star& s : stars) {
        // At least one whole pixel, centred on a pixel of its own.
        const int side = std::max(1, int(std::lround(s.side * scale)));
        const int x0 = int(std::lround(s.x * scale - side / 2.0)), y0 = int(std::lround(s.y * scale - side / 2.0));
        fill_pixels(k, x0, y0, x0 + side, y0 + side, white);
    }
    // The glow, averaged over each pixel.
    const double fx = flash_x * scale, fy = flash_y * scale, glow = glow_radius * scale;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    const double u = x + (sx + 0.5) / 8 - fx, v = y + (sy + 0.5) / 8 - fy;
                    sum += glow_at(std::sqrt(u * u + v * v) / glow);
                }
            paint(k, x, y, 1, white, sum / 64);
        }
    if (size <= pixel_flash_largest) {
        // In whole pixels: the centre pixel and its four neighbours white, the diagonal ones half, and the
        // rays one pixel wide, fading towards their tips.
        const int cx = int(fx), cy = int(fy);
        const int reach = std::max(2, int(std::lround(ray_length * scale * 0.8)));
        for (int d = -1; d <= 1; ++d)
            for (int e = -1; e <= 1; ++e)
                if (cx + d >= 0 && cx + d < size && cy + e >= 0 && cy + e < size)
                    paint(k, cx + d, cy + e, 1, white, d != 0 && e != 0 ? 0.5 : 1);
        for (int i = 2; i <= reach; ++i) {
            const double fade = 1 - 0.7 * (i - 1) / reach;
            const int at[4][2] = {{cx - i, cy}, {cx + i, cy}, {cx, cy - i}, {cx, cy + i}};
            for (const auto& p : at)
                if (p[0] >= 0 && p[0] < size && p[1] >= 0 && p[1] < size)
                    paint(k, p[0], p[1], 1, white, fade);
        }
    } else {
        const double half_length = ray_length * scale, half_width = ray_width * scale / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                paint(k, x, y, coverage(x, y, [&](double u, double v) {
                          const double du = std::fabs(u - fx), dv = std::fabs(v - fy);
                          return (du <= half_length && dv <= half_width * (1 - du / half_length)) ||
                                 (dv <= half_length && du <= half_width * (1 - dv / half_length));
                      }), white, 1);
                paint(k, x, y, coverage(x, y, [&](double u, double v) {
                          return (u - fx) * (u - fx) + (v - fy) * (v - fy) <= core_radius * core_radius * scale * scale;
                      }), white, 1);
            }
    }
    for (const ridge& r : ridges)
        for (std::size_t i = 0; i < r.tops.size(); ++i) {
            const double left = r.left + double(i) * r.width;
            fill_pixels(k, snap(left, size), snap(r.tops[i], size), snap(left + r.width, size), size, r.fill);
        }
    // The rounded square cuts the picture out: its coverage is the opacity, a quarter or less of a pixel
    // clear and three quarters or more whole, so that small sizes keep clean corners.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double c = coverage(x, y, [&](double u, double v) { return in_rounded_square(u, v, size, corner * scale); });
            k.a[std::size_t(y) * std::size_t(size) + std::size_t(x)] = c <= 0.25 ? 0 : c >= 0.75 ? 1 : c;
        }

    std::vector<std::uint8_t> rgba(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        rgba[i * 4 + 0] = std::uint8_t(std::lround(k.r[i] * 255));
        rgba[i * 4 + 1] = std::uint8_t(std::lround(k.g[i] * 255));
        rgba[i * 4 + 2] = std::uint8_t(std::lround(k.b[i] * 255));
        rgba[i * 4 + 3] = std::uint8_t(std::lround(k.a[i] * 255));
    }
    return rgba;
}

std::string hex(colour c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The same shapes as draw(), without the fitting to pixels.
std::string svg()
{
    std::string out;
    char line[256];
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    out += "  <title>tribute</title>\n";
    std::snprintf(line, sizeof line, "  <clipPath id=\"square\"><rect width=\"256\" height=\"256\" rx=\"%g\"/></clipPath>\n",
                  corner);
    out += line;
    out += "  <g clip-path=\"url(#square)\">\n";
    out += "    <rect width=\"256\" height=\"256\" fill=\"" + hex(night) + "\"/>\n";
    for (const star& s : stars) {
        std::snprintf(line, sizeof line, "    <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#ffffff\"/>\n",
                      s.x - s.side / 2, s.y - s.side / 2, s.side, s.side);
        out += line;
    }
    out += "    <radialGradient id=\"glow\">";
    for (const glow_stop& g : glow_stops) {
        std::snprintf(line, sizeof line, "<stop offset=\"%g\" stop-color=\"#ffffff\" stop-opacity=\"%g\"/>", g.at,
                      g.opacity);
        out += line;
    }
    out += "</radialGradient>\n";
    std::snprintf(line, sizeof line, "    <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"url(#glow)\"/>\n", flash_x, flash_y,
                  glow_radius);
    out += line;
    const double l = ray_length, w = ray_width / 2;
    std::snprintf(line, sizeof line,
                  "    <path d=\"M%g %gL%g %gL%g %gL%g %gZM%g %gL%g %gL%g %gL%g %gZ\" fill=\"#ffffff\"/>\n",
                  flash_x - l, flash_y, flash_x, flash_y - w, flash_x + l, flash_y, flash_x, flash_y + w,
                  flash_x, flash_y - l, flash_x + w, flash_y, flash_x, flash_y + l, flash_x - w, flash_y);
    out += line;
    std::snprintf(line, sizeof line, "    <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#ffffff\"/>\n", flash_x, flash_y,
                  core_radius);
    out += line;
    for (const ridge& r : ridges) {
        // One outline of steps for each ridge.
        std::string d;
        std::snprintf(line, sizeof line, "M%g 256", r.left);
        d += line;
        for (std::size_t i = 0; i < r.tops.size(); ++i) {
            std::snprintf(line, sizeof line, "V%gH%g", r.tops[i], r.left + double(i + 1) * r.width);
            d += line;
        }
        d += "V256Z";
        out += "    <path d=\"" + d + "\" fill=\"" + hex(r.fill) + "\"/>\n";
    }
    out += "  </g>\n</svg>\n";
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: make_icon --png SIZE FILE | --svg FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--png") == 0) {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || size < 16 || size > 1024)
            return usage();
        if (!png_write_rgba(argv[3], int(size), int(size), draw(int(size)))) {
            std::perror(argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--svg") == 0) {
        std::FILE* f = std::fopen(argv[2], "w");
        const std::string text = svg();
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
            std::perror(argv[2]);
            return 1;
        }
        return 0;
    }
    return usage();
}
