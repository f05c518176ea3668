#pragma once
// The Light's pictures that every build must draw alike: the fast-rebuild settings of the light
// tests and every falloff that A and Z reach from the user light's start, each as a digest line.
// The desktop's lines are kept in tests/fixtures/light_pictures.txt; the web build compares its
// own with them.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct LightPictureSetting {
    std::uint32_t intensity;
    double falloff;
    std::uint32_t colour;
};

// The falloffs A and Z (steps of ±0.1) reach from 1.0 inside the accepted 0.1 < falloff < 6.0,
// smallest first. Lowering the intensity lets the falloff go below 0.5, so every one is reachable.
std::vector<double> reachable_falloffs();

// The light tests' rebuild settings, then intensity 255 in red at each reachable falloff.
std::vector<LightPictureSetting> light_picture_settings();

// (s, falloff) pairs where √s × falloff lies within a few units in the last place of a half, the
// only places where roundings to 64 and to 113 bits part: falloff is (k + ½) / √s rounded to a
// double, and its next two doubles up, for a spread of s and k.
// Calls visit(s, falloff) for each such pair, about four million of them.
template <typename Visit>
void visit_near_half_distances(Visit visit) {
    for (std::int64_t s = 2; s <= 524288; s += 7) {
        // The root in double is near enough: the falloff only has to land within a few ulps.
        const double root = std::sqrt(static_cast<double>(s));
        for (int k = 1; k < 300; k += 13) {
            double falloff = (k + 0.5) / root;
            if (!(falloff > 0.1 && falloff < 6.0)) continue;
            for (int step = 0; step < 3; ++step) {
                visit(s, falloff);
                falloff = std::nextafter(falloff, 7.0);
            }
        }
    }
}

// The FNV-1a digest of light_distance over every near-half case, as a line "near-halves DIGEST".
std::string near_half_distance_line();

// One line per setting: intensity, falloff (%a), colour, and the FNV-1a digest of the picture
// that rebuild_per_pixel (fast false) or rebuild (fast true) draws.
std::vector<std::string> light_picture_lines(bool fast);
