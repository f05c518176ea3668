#pragma once
// The Light's pictures that every build must draw alike: the fast-rebuild settings of the light
// tests and every falloff that A and Z reach from the user light's start, each as a digest line.
// The desktop's lines are kept in tests/fixtures/light_pictures.txt; the web build compares its
// own with them.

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

// One line per setting: intensity, falloff (%a), colour, and the FNV-1a digest of the picture
// that rebuild_plain (fast false) or rebuild (fast true) draws.
std::vector<std::string> light_picture_lines(bool fast);
