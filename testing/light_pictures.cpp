/*
 * Turns light pictures into short text lines that can be compared as strings. A fixed list of
 * settings is joined by one setting for each falloff that a search over steps of 0.1 turns up.
 * light_picture_lines passes them one after another through a single Light, redraws it and digests
 * its pixels, while near_half_distance_line digests the distance function alone, with no picture.
 */
#include "testing/light_pictures.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <set>

#include "demo/light.h"

namespace {

// The FNV-1a digest of unsigned words, each taken byte by byte from its lowest.
class Fnv1a {
public:
    template <typename Word>
    void add(Word word) {
        // Shifting instead of reading memory keeps the digest the same on machines of either byte
        // order.
        for (unsigned shift = 0; shift < sizeof(Word) * 8; shift += 8) {
            value_ ^= (word >> shift) & 0xFF;
            value_ *= 0x100000001b3;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325;
};

}  // namespace

std::vector<double> reachable_falloffs() {
    // Falloffs are kept as exact doubles, since rounding makes the path matter: 0.6 + 0.1 gives
    // 0.7, but 0.8 − 0.1 gives 0.7000000000000001, and both belong in the result.
    std::set<double> seen{1.0};
    std::vector<double> waiting{1.0};
    while (!waiting.empty()) {
        const double falloff = waiting.back();
        waiting.pop_back();
        for (const double next : {falloff + 0.1, falloff - 0.1}) {
            // Only a value not seen before is queued, which is what ends the search.
            if (next > 0.1 && next < 6.0 && seen.insert(next).second) waiting.push_back(next);
        }
    }
    return {seen.begin(), seen.end()};
}

std::vector<LightPictureSetting> light_picture_settings() {
    std::vector<LightPictureSetting> settings = {
        {255, 0.5, 0xFFFFFF},    {255, 1.0, 0xFF0000}, {255, 0.7000000000000001, 0x00FF00}, {100, 0.3, 0x0000FF},
        {505, 1.0, 0x123456},    {511, 1.0, 0xFFFFFF}, {5, 1.0, 0xFF00FF},                  {0, 1.0, 0x00FFFF},
        {255, 5.9, 0xFFFF00},    {3000, 5.99, 0x000000}, {1, 0.1000000000000001, 0x808080},  {255, 0.5000000000000001, 0x0F0F0F},
    };
    for (const double falloff : reachable_falloffs()) settings.push_back({255, falloff, 0xFF0000});
    return settings;
}

std::string near_half_distance_line() {
    Fnv1a digest;
    visit_near_half_distances([&](std::int64_t s, double falloff) { digest.add(static_cast<std::uint64_t>(light_distance(s, falloff))); });
    char line[64];
    std::snprintf(line, sizeof line, "near-halves %016" PRIx64, digest.value());
    return line;
}

std::vector<std::string> light_picture_lines(bool fast) {
    std::vector<std::string> lines;
    Light light;
    if (light.is_ready != FLAG_ON) return lines;
    for (const LightPictureSetting& setting : light_picture_settings()) {
        light.intensity = setting.intensity;
        light.falloff = setting.falloff;
        light.colour = setting.colour;
        if (fast) {
            rebuild(light);
        } else {
            rebuild_per_pixel(light);
        }
        Fnv1a digest;
        for (int row = 0; row < static_cast<int>(light.image->height); ++row) {
            const std::uint32_t* pixels = image_row(light.image.get(), row);
            for (int column = 0; column < static_cast<int>(light.image->width); ++column) digest.add(pixels[column]);
        }
        char line[128];
        // %a writes the double exactly, so 0.5 and 0.5000000000000001 get different lines.
        std::snprintf(line, sizeof line, "%" PRIu32 " %a %06" PRIX32 " %016" PRIx64, setting.intensity, setting.falloff,
                      setting.colour, digest.value());
        lines.emplace_back(line);
    }
    return lines;
}
