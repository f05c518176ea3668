// make_background OUTPUT_PATH
//
// Writes the demo's background picture: an 800 x 600, 24-bit, uncompressed, bottom-up Windows BMP
// of an old stone wall (coursed stones of varied colour, rounded mortar joints, relief, grain,
// speckle, cracks, moss and rust streaks). Only integer arithmetic is used, so every run on every
// machine and compiler writes the same bytes.

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/generators/picture_maths.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int SUB = 16;  // positions are kept in 1/16 pixel


std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    return mix(static_cast<std::uint32_t>(x) ^ mix(static_cast<std::uint32_t>(y) ^ mix(seed)));
}

// Small fixed-seed generator for the wall layout.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() { return mix(state_++ * 0x9e3779b9U); }
    int range(int lo, int hi) {  // inclusive, lo <= hi
        return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1));
    }

private:
    std::uint32_t state_;
};

// Value noise on a lattice of 2^shift units, smoothstep-interpolated; result 0..65535.
// Coordinates must be non-negative.
int value_noise(int x, int y, int shift, std::uint32_t seed) {
    const int cx = x >> shift;
    const int cy = y >> shift;
    const std::int64_t mask = (std::int64_t{1} << shift) - 1;
    const std::int64_t tx = ((x & mask) << 16) >> shift;
    const std::int64_t ty = ((y & mask) << 16) >> shift;
    const std::int64_t sx = (((tx * tx) >> 16) * (3 * 65536 - 2 * tx)) >> 16;
    const std::int64_t sy = (((ty * ty) >> 16) * (3 * 65536 - 2 * ty)) >> 16;
    const std::int64_t v00 = hash2(cx, cy, seed) & 0xffff;
    const std::int64_t v10 = hash2(cx + 1, cy, seed) & 0xffff;
    const std::int64_t v01 = hash2(cx, cy + 1, seed) & 0xffff;
    const std::int64_t v11 = hash2(cx + 1, cy + 1, seed) & 0xffff;
    const std::int64_t top = v00 + (((v10 - v00) * sx) >> 16);
    const std::int64_t bottom = v01 + (((v11 - v01) * sx) >> 16);
    return static_cast<int>(top + (((bottom - top) * sy) >> 16));
}

// Sum of `octaves` value noises from cell size 2^shift down, each half the weight; 0..65535.
int fbm(int x, int y, int shift, int octaves, std::uint32_t seed) {
    std::int64_t sum = 0;
    std::int64_t total = 0;
    int weight = 256;
    for (int i = 0; i < octaves && shift >= 0; ++i, --shift, weight /= 2) {
        sum += std::int64_t{weight} * value_noise(x, y, shift, seed + static_cast<std::uint32_t>(i) * 101U);
        total += weight;
    }
    return static_cast<int>(sum / total);
}

int isqrt(std::int64_t v) {
    std::int64_t r = 0;
    for (std::int64_t bit = std::int64_t{1} << 40; bit > 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return static_cast<int>(r);
}

int clamp255(int v) { return std::clamp(v, 0, 255); }

// Blends `to` over `from` by alpha 0..256.
Rgb blend(Rgb from, Rgb to, int alpha) {
    alpha = std::clamp(alpha, 0, 256);
    return {from.r + (to.r - from.r) * alpha / 256, from.g + (to.g - from.g) * alpha / 256,
            from.b + (to.b - from.b) * alpha / 256};
}

Rgb scale(Rgb c, int factor) {  // factor in 1/256
    return {c.r * factor / 256, c.g * factor / 256, c.b * factor / 256};
}

struct Stone {
    int x0, x1;  // 1/16 pixel
    Rgb colour;
    std::uint32_t id;
    bool cracked;
};

struct Course {
    int y0, y1;  // 1/16 pixel
    std::vector<Stone> stones;
};

constexpr Rgb PALETTE[] = {
    {110, 106, 102},  // grey granite
    {130, 112, 90},   // sandstone
    {120, 90, 78},    // red sandstone
    {88, 94, 102},    // slate
    {124, 114, 86},   // ochre limestone
    {78, 76, 74},     // basalt
};

// Courses of irregular height, each filled with stones of random width; the layout reaches past
// the picture's edges so warped positions always land in a stone.
std::vector<Course> build_wall() {
    Rng rng(20240611U);
    std::vector<Course> wall;
    int y = -24 * SUB;
    while (y < (HEIGHT + 24) * SUB) {
        Course course{y, y + rng.range(38, 74) * SUB, {}};
        int x = -rng.range(24, 150) * SUB;
        while (x < (WIDTH + 24) * SUB) {
            const int width = rng.range(56, 160) * SUB;
            const Rgb base = PALETTE[rng.next() % std::size(PALETTE)];
            const int bright = rng.range(190, 250);
            const Rgb colour{clamp255((base.r + rng.range(-5, 5)) * bright / 256),
                             clamp255((base.g + rng.range(-5, 5)) * bright / 256),
                             clamp255((base.b + rng.range(-5, 5)) * bright / 256)};
            course.stones.push_back({x, x + width, colour, rng.next(), rng.next() % 2 == 0});
            x += width;
        }
        y = course.y1;
        wall.push_back(std::move(course));
    }
    return wall;
}

struct Streak {
    int x, y, length;  // pixels
};

std::vector<Streak> build_streaks() {
    Rng rng(77U);
    std::vector<Streak> streaks;
    for (int i = 0; i < 6; ++i) {
        streaks.push_back({rng.range(40, WIDTH - 40), rng.range(20, HEIGHT - 200), rng.range(90, 220)});
    }
    return streaks;
}

constexpr int OFFSET = 4096 * SUB;  // keeps noise coordinates non-negative
constexpr Rgb MORTAR{92, 86, 76};
constexpr Rgb MOSS{50, 66, 28};
constexpr Rgb RUST{132, 60, 22};

// Rust running down from iron pins, with the pins themselves.
Rgb apply_rust(Rgb colour, const std::vector<Streak>& streaks, int px, int py, int grain, int fine) {
    for (const Streak& s : streaks) {
        const int ry = py - s.y;
        const int rx = px - s.x;
        if (rx * rx + ry * ry <= 16) {
            colour = scale(Rgb{40, 30, 26}, 256 + (rx + ry) * -30 + fine / 4);
            continue;
        }
        if (ry < 0 || ry > s.length) continue;
        const int wobble = (value_noise(py * SUB + OFFSET, s.x * SUB, 9, 51U) - 32768) * 6 / 32768;
        const int half = 5 + ry / 6;  // the stain widens as it runs down
        const int off = std::abs(rx - wobble);
        if (off >= half) continue;
        const int drip = value_noise(px * SUB + OFFSET, py + OFFSET, 5, 52U);  // narrow vertical runs
        const int runs = std::max(0, drip - 16000) / 160;                     // 0..309
        const int fade = (s.length - ry) * 256 / s.length;
        const int across = (half - off) * 256 / half;
        const int alpha = across * fade / 256 * (90 + runs) / 280;
        colour = blend(colour, scale(RUST, 230 + grain / 400), alpha);
    }
    return colour;
}

// Where a pixel falls on the wall: its stone and course, at joints wobbled so that stone edges
// are hand-cut, not ruled.
struct Place {
    const Course* course;
    const Stone* stone;
    int wx, wy;  // the wobbled position, in SUB units
    int fx, fy;  // the pixel's centre, for the noise
};

Place place_of(const std::vector<Course>& wall, int px, int py) {
    const int fx = px * SUB + SUB / 2 + OFFSET;
    const int fy = py * SUB + SUB / 2 + OFFSET;
    const int wx = px * SUB + SUB / 2 + (fbm(fx, fy, 9, 3, 11U) - 32768) * 5 * SUB / 65536;
    const int wy = py * SUB + SUB / 2 + (fbm(fx, fy, 9, 3, 12U) - 32768) * 5 * SUB / 65536;

    const Course* course = &wall.back();
    for (const Course& c : wall) {
        if (wy < c.y1) {
            course = &c;
            break;
        }
    }
    const Stone* stone = &course->stones.back();
    for (const Stone& s : course->stones) {
        if (wx < s.x1) {
            stone = &s;
            break;
        }
    }
    return {course, stone, wx, wy, fx, fy};
}

// Distance inside the stone's rounded rectangle less the joint (negative in the mortar), and the
// outward direction of the nearest edge, in 1/256.
struct Edge {
    int distance;
    int nx, ny;
    int top, bottom;  // from the course's edges
};

Edge edge_of(const Place& place) {
    const int left = place.wx - place.stone->x0, right = place.stone->x1 - place.wx;
    const int top = place.wy - place.course->y0, bottom = place.course->y1 - place.wy;
    const int dx = std::min(left, right), dy = std::min(top, bottom);
    const int radius = 7 * SUB;
    int edge = 0, nx = 0, ny = 0;
    if (dx < radius && dy < radius) {
        const int ax = radius - dx, ay = radius - dy;
        const int len = std::max(1, isqrt(std::int64_t{ax} * ax + std::int64_t{ay} * ay));
        edge = radius - len;
        nx = (left < right ? -ax : ax) * 256 / len;
        ny = (top < bottom ? -ay : ay) * 256 / len;
    } else if (dx < dy) {
        edge = dx;
        nx = left < right ? -256 : 256;
    } else {
        edge = dy;
        ny = top < bottom ? -256 : 256;
    }
    const int joint = 2 * SUB + SUB / 2 + (value_noise(place.fx, place.fy, 7, 13U) - 32768) * SUB / 32768;
    return {edge - joint, nx, ny, top, bottom};
}

// The pixel's own noise, which the mortar, the face and the moss share.
struct Grain {
    int grain;           // ~2 px
    int fine;            // per pixel
    std::uint32_t speck;
};

Grain grain_of(const Place& place, int px, int py) {
    return {value_noise(place.fx, place.fy, 5, 21U) - 32768, static_cast<int>(hash2(px, py, 22U) & 0xff) - 128,
            hash2(px, py, 23U)};
}

// Mortar: sandy, darker towards the back of the joint.
Rgb mortar_colour(const Edge& edge, const Grain& g) {
    Rgb mortar = scale(MORTAR, 256 + g.grain / 512 + g.fine / 6);
    const int depth = std::clamp(-edge.distance, 0, 3 * SUB);
    mortar = scale(mortar, 256 - depth * 80 / (3 * SUB));
    if (g.speck % 13 == 0) mortar = scale(mortar, 200);
    return mortar;
}

// Stone face: base colour, a darker bottom, mottling, relief lit from the top left, grain.
Rgb stone_face(const Place& place, const Edge& edge, const Grain& g) {
    const int fx = place.fx, fy = place.fy;
    const int course_h = place.course->y1 - place.course->y0;
    Rgb face = scale(place.stone->colour, 270 - edge.top * 60 / course_h);
    const std::uint32_t sseed = place.stone->id;
    const int mottle = fbm(fx, fy, 10, 4, sseed) - 32768;
    face = scale(face, 256 + mottle / 300);
    const int relief = fbm(fx - SUB, fy - SUB, 8, 4, 31U) - fbm(fx + SUB, fy + SUB, 8, 4, 31U);
    const int pits = fbm(fx - SUB, fy - SUB, 5, 2, 32U) - fbm(fx + SUB, fy + SUB, 5, 2, 32U);
    face = scale(face, 256 + relief / 64 + pits / 400 + g.grain / 900 + g.fine / 14);
    if (g.speck % 29 == 0) face = scale(face, 170);
    if (g.speck % 53 == 1) face = scale(face, 330);
    // Bevel: the rounded edge catches light on the upper left and falls into shadow below right.
    const int bevel = 6 * SUB;
    if (edge.distance < bevel) {
        const int amount = (bevel - std::max(edge.distance, 0)) * 256 / bevel;
        const int lit = (-edge.nx - edge.ny) * 181 / 256;  // dot with the light direction (-1, -1) / sqrt 2
        face = scale(face, 256 + lit * amount / 256 * 110 / 256 - amount * 20 / 256);
    }
    // Cracks: thin zero crossings of warped noise, only on some stones and only in places.
    if (place.stone->cracked) {
        const int c = fbm(fx + (mottle >> 4), fy, 11, 5, sseed ^ 0x5a5aU) - 32768;
        const int width = 300 + (value_noise(fx, fy, 11, sseed + 3U) - 32768) / 160;
        const int dist = std::abs(c);
        if (dist < width && value_noise(fx, fy, 11, sseed + 7U) > 26000) {
            face = scale(face, 50 + dist * 206 / std::max(width, 1));
        }
    }
    return face;
}

// Moss: low-frequency patches, growing first in the joints and on lower stone edges.
Rgb apply_moss(Rgb colour, const Place& place, const Edge& edge, const Grain& g) {
    const int damp =
        fbm(place.fx, place.fy, 12, 4, 41U) + (edge.distance < SUB ? 4000 : 0) + (edge.bottom < 10 * SUB ? 2500 : 0);
    if (damp <= 41000) return colour;
    const int tuft = fbm(place.fx, place.fy, 6, 3, 42U);
    const int alpha = std::min(256, (damp - 41000) / 16) * tuft / 65536 * 2;
    const Rgb moss = scale(MOSS, 200 + g.grain / 200 + g.fine / 2);
    return blend(colour, moss, alpha);
}

Rgb shade_pixel(const std::vector<Course>& wall, const std::vector<Streak>& streaks, int px, int py) {
    const Place place = place_of(wall, px, py);
    const Edge edge = edge_of(place);
    const Grain g = grain_of(place, px, py);
    // Antialiased boundary between face and mortar.
    const int face_alpha = std::clamp(edge.distance + SUB / 2, 0, SUB) * 256 / SUB;
    Rgb colour = blend(mortar_colour(edge, g), stone_face(place, edge, g), face_alpha);
    colour = apply_moss(colour, place, edge, g);
    colour = apply_rust(colour, streaks, px, py, g.grain, g.fine);
    // Soot and weathering over the whole wall.
    colour = scale(colour, 256 + (fbm(place.fx, place.fy, 13, 3, 61U) - 32768) / 400);
    return {clamp255(colour.r), clamp255(colour.g), clamp255(colour.b)};
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Encodes top-down RGB pixels as a 24-bit bottom-up BMP.
std::vector<std::uint8_t> encode_bmp(const std::vector<Rgb>& pixels, int width, int height) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t image_size = stride * static_cast<std::uint32_t>(height);
    const std::uint32_t header_size = 14 + 40;
    std::vector<std::uint8_t> out;
    out.reserve(header_size + image_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, header_size + image_size);
    put32(out, 0);  // reserved
    put32(out, header_size);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
    put16(out, 1);                                    // planes
    put16(out, 24);                                   // bits per pixel
    put32(out, 0);                                    // no compression
    put32(out, image_size);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            put_bgr(out, pixels[static_cast<std::size_t>(y * width + x)]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const path = output_path(argc, argv, "make_background");
    if (path == nullptr) return 2;
    const std::vector<Course> wall = build_wall();
    const std::vector<Streak> streaks = build_streaks();
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) pixels.push_back(shade_pixel(wall, streaks, x, y));
    }
    const std::vector<std::uint8_t> bytes = encode_bmp(pixels, WIDTH, HEIGHT);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (file) file.close();
    if (!file) {
        std::fprintf(stderr, "make_background: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
