// make_picture.cpp -- paints the demo's picture (a person holding a compact camera up to the face, lens towards
// the viewer) from shapes, shading and a little texture, quantised to 16 grey levels, and prints
// demo/picture_data.cpp; with --png PATH it also writes a preview at four times the size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png_write.h"

namespace {

constexpr int width = 144;
constexpr int height = 120;
constexpr int samples = 4;   // per axis and pixel, for smooth edges

// Deterministic hash noise in 0..1 for integer lattice points.
double hash01(int x, int y, int seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

// Smooth value noise at a given cell size.
double value_noise(double x, double y, double cell, int seed)
{
    const double gx = x / cell, gy = y / cell;
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    const double fx = gx - ix, fy = gy - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Ellipse test value: below 1 inside.
double ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy;
}

// Signed distance to a rounded rectangle (negative inside).
double rounded_box(double x, double y, double x0, double y0, double x1, double y1, double r)
{
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Distance from a point to the segment a-b.
double segment_distance(double x, double y, double ax, double ay, double bx, double by, double* along = nullptr)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = clamp01(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy));
    if (along)
        *along = t;
    const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// Lambert-like shading of a bulge: brighter towards the upper left, where the light comes from.
double bulge(double u, double v)
{
    const double r2 = std::min(1.0, u * u + v * v);
    const double nz = std::sqrt(1 - r2);
    return clamp01(0.35 + 0.65 * (0.55 * nz - 0.45 * u - 0.40 * v + 0.3));
}

// The luminance (0 black, 1 white) of the scene at one point.
double scene(double x, double y)
{
    // Light wall, brighter towards the top right, softly mottled.
    double l = 0.80 + 0.10 * (x / width) - 0.08 * (y / height) + 0.05 * (value_noise(x, y, 18, 1) - 0.5);
    // The person's soft shadow on the wall, down and to the right.
    const double shade = std::min(ellipse(x, y, 82, 62, 36, 48), ellipse(x, y, 84, 146, 82, 50));
    l -= 0.10 * clamp01((1.35 - shade) / 0.5);

    // Neck, widening towards the shoulders and shadowed under the chin.
    const double neck_half = 12.5 + 0.12 * std::max(0.0, y - 92);
    if (std::fabs(x - 72) < neck_half && y > 84)
        l = 0.36 + 0.16 * clamp01((y - 90) / 16) - 0.12 * std::pow(std::fabs(x - 72) / neck_half, 2);

    // Shoulders in a dark sweater with a round collar.
    if (ellipse(x, y, 72, 142, 78, 46) < 1) {
        l = 0.22 + 0.10 * bulge((x - 72) / 78, (y - 142) / 46) + 0.04 * (value_noise(x, y, 3, 2) - 0.5);
        const double collar = ellipse(x, y, 72, 100, 19, 10);
        if (collar < 1 && y > 100)
            l = collar > 0.6 ? 0.30 : 0.48 + 0.06 * (y - 100) / 10;
    }

    // Head and ears.
    const double head = ellipse(x, y, 72, 56, 30, 41);
    if (ellipse(x, y, 41.5, 62, 5, 9) < 1 || ellipse(x, y, 102.5, 62, 5, 9) < 1)
        l = 0.52 + 0.08 * (value_noise(x, y, 2, 3) - 0.5);
    if (head < 1)
        l = 0.30 + 0.45 * bulge((x - 72) / 30, (y - 50) / 41);

    // Mouth and chin below the camera.
    if (head < 1) {
        const double mouth = ellipse(x, y, 72, 89.5, 8, 1.2);
        if (mouth < 1)
            l = 0.30;
        if (ellipse(x, y, 72, 91.5, 6, 1.0) < 1)
            l = std::min(l + 0.08, 0.75);
    }

    // Eyebrows just above the camera's top edge.
    if (segment_distance(x, y, 52, 41, 65, 39.5) < 1.6 || segment_distance(x, y, 79, 39.5, 92, 41) < 1.6)
        l = 0.18;

    // Dark hair over the top of the head, its hairline leaving the forehead open; streaks for texture.
    const double dx = x - 72;
    const double hairline = std::fabs(dx) < 25 ? 27 + 0.014 * dx * dx + 3.0 * (value_noise(x, 0, 3.5, 7) - 0.5) + 1.2 * std::sin(dx * 0.9) : 64;
    if (ellipse(x, y, 72, 46, 37, 39) < 1 && y < hairline) {
        const double streak = value_noise(x * 3.0 + y * 0.6, y * 0.25, 2.2, 4);
        const double sheen = std::exp(-ellipse(x, y, 58, 20, 14, 8)) * 0.16;
        l = 0.05 + 0.14 * streak + sheen;
    }

    // The camera: a silver body with rounded corners held across the eyes.
    const double body = rounded_box(x, y, 28, 43, 117, 83, 4.5);
    if (body < 0) {
        const double t = (y - 43) / 40;
        l = 0.78 - 0.18 * t + 0.03 * (value_noise(x, y, 1.5, 5) - 0.5);
        if (body > -1.3)
            l = y < 50 ? 0.93 : 0.50;   // a bevel: lit along the top, in shadow elsewhere
        // Shutter button seen from the front, on the top edge.
        // Flash window and viewfinder, top left; a lamp top right.
        const double flash = rounded_box(x, y, 44, 48, 60, 55, 1);
        if (flash < 0)
            l = flash > -0.9 ? 0.45 : 0.94 - 0.05 * ((int(x) % 2) ^ (int(y) % 2));
        if (rounded_box(x, y, 64, 48, 71, 53.5, 0.8) < 0)
            l = 0.14;
        if (ellipse(x, y, 106, 50.5, 2.2, 2.2) < 1)
            l = 0.30;
        // A maker's strip at the bottom left.
        if (x > 46 && x < 58 && y > 75 && y < 77)
            l = 0.50;

        // The lens, right of the centre: barrel, rings, dark glass with two reflections.
        const double lr = std::hypot(x - 84, y - 64);
        if (lr < 18) {
            const double ang = std::atan2(y - 64, x - 84);
            l = 0.58 - 0.14 * std::sin(ang) - 0.06 * std::cos(ang);   // barrel, lit from above
            if (lr > 17)
                l = 0.38;
            if (lr < 14.5)
                l = 0.34 + 0.08 * std::sin(ang);
            if (lr < 12)
                l = 0.13;
            if (lr < 9.5)
                l = 0.03 + 0.05 * lr / 9.5;
            if (ellipse(x, y, 80.5, 60.5, 2.8, 2.0) < 1)
                l = 1.0;
            if (ellipse(x, y, 87.5, 67.5, 1.6, 1.2) < 1)
                l = 0.55;
        }
    }
    if (rounded_box(x, y, 98, 40.5, 109, 44, 1) < 0)
        l = 0.62 + 0.2 * (y < 42);

    // The left hand: four fingers wrapped over the camera's left edge, the palm and wrist going down off the picture.
    double along = 0;
    const double wrist = segment_distance(x, y, 16, 72, 2, 122, &along);
    if (wrist < 13)
        l = 0.36 + 0.22 * bulge((x - 14) / 13, 0) - 0.08 * along;
    if (wrist < 13 && along > 0.55)
        l = 0.20 + 0.06 * (value_noise(x, y, 3, 6) - 0.5);   // the sleeve
    const double finger_rows[4] = {52, 61, 70, 79};
    const double finger_tips[4] = {37, 41, 40, 35};
    for (int f = 0; f < 4; ++f) {
        const double fy = finger_rows[f];
        const double dist = segment_distance(x, y, 12, fy + 1.5, finger_tips[f], fy, &along);
        if (dist < 4.6) {
            const double v = (y - fy) / 4.6;
            l = 0.40 + 0.30 * bulge(along * 0.3 - 0.2, v);
            if (dist > 3.8)
                l = 0.24;   // the crease between fingers
            // Knuckle crease and fingernail towards the tip.
            const double tip_x = finger_tips[f];
            for (const double crease : {tip_x - 8.5, tip_x - 17.0})
                if (std::fabs(x - crease) < 0.55 && std::fabs(v) < 0.75)
                    l -= 0.09;
            if (ellipse(x, y, tip_x - 2.2, fy - 0.6, 2.4, 2.0) < 1)
                l = 0.66;
        }
    }
    return clamp01(l);
}

// The picture's 16-level pixels, row by row.
std::vector<std::uint8_t> paint()
{
    std::vector<std::uint8_t> levels(width * height);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            double sum = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    sum += scene(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples);
            double l = sum / (samples * samples);
            // Film grain, a little, and the quantisation to 16 levels.
            l += 0.035 * (hash01(px, py, 9) - 0.5);
            const int v = int(std::lround(clamp01(l) * 15));
            levels[std::size_t(py * width + px)] = std::uint8_t(v);
        }
    return levels;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::uint8_t> levels = paint();

    if (argc == 3 && std::strcmp(argv[1], "--png") == 0) {
        constexpr int scale = 4;
        std::vector<std::uint8_t> rgb(std::size_t(width * scale * height * scale * 3));
        for (int y = 0; y < height * scale; ++y)
            for (int x = 0; x < width * scale; ++x) {
                const std::uint8_t g = std::uint8_t(16 * levels[std::size_t(y / scale * width + x / scale)]);
                const std::size_t at = (std::size_t(y) * width * scale + std::size_t(x)) * 3;
                rgb[at] = rgb[at + 1] = rgb[at + 2] = g;
            }
        if (!png_write_rgb(argv[2], width * scale, height * scale, rgb)) {
            std::fprintf(stderr, "make_picture: cannot write %s\n", argv[2]);
            return 1;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: make_picture [--png preview.png] > demo/picture_data.cpp\n");
        return 2;
    }

    std::printf("// picture_data.cpp -- printed by tools/make_picture from painted shapes; do not edit.\n"
                "#include \"demo.h\"\n\n"
                "const std::uint8_t picture[picture_size] = {\n");
    for (int py = 0; py < height; ++py) {
        for (int k = 0; k < width / 2; ++k) {
            const std::uint8_t low = levels[std::size_t(py * width + 2 * k)];
            const std::uint8_t high = levels[std::size_t(py * width + 2 * k + 1)];
            std::printf("%s0x%02X,", k % 12 == 0 ? "    " : " ", unsigned(low | high << 4));
            if (k % 12 == 11)
                std::printf("\n");
        }
    }
    std::printf("};\n");
    return 0;
}
