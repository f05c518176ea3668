// The fast rebuild of a Light's picture, bit for bit equal to rebuild_plain.
//
// A pixel's alpha depends only on s = dx² + dy², and never rises as s grows: the square root
// and the product are correctly rounded, so monotonic, and so is rounding to an integer. The
// picture therefore has at most 257 alpha levels, each starting at a threshold of s, and a
// handful of exact evaluations per level find the thresholds. Rows are then walked from the
// centre outwards against the thresholds, and mirrored left to right and top to bottom.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "demo/light.h"

namespace {

// The smallest s in [0, limit] whose distance nearest(√s × f) reaches `distance`, or limit
// when none below it does.
std::int64_t threshold(std::int64_t distance, double falloff, std::int64_t limit) {
    auto distance_at = [&](std::int64_t s) {
        return nearest(sqrtl(static_cast<long double>(s)) * static_cast<long double>(falloff));
    };
    if (distance <= 0) return 0;
    // Start where √s × f is a half below `distance`, then step to the exact boundary; the guess
    // is off by a step or two at most.
    const double root = (static_cast<double>(distance) - 0.5) / falloff;
    const double guess = std::ceil(root * root);
    std::int64_t s = guess >= static_cast<double>(limit) ? limit : static_cast<std::int64_t>(std::max(guess, 0.0));
    while (s > 0 && distance_at(s - 1) >= distance) --s;
    while (s < limit && distance_at(s) < distance) ++s;
    return s;
}

}  // namespace

void rebuild(Light& light) {
    if (light.is_ready != FLAG_ON) return;
    const auto width = static_cast<std::int64_t>(light.image->width);
    const auto height = static_cast<std::int64_t>(light.image->height);
    const std::int64_t centre_x = nearest(width / 2.0L);
    const std::int64_t centre_y = nearest(height / 2.0L);
    const std::int64_t reach_x = std::max(centre_x, width - 1 - centre_x);
    const std::int64_t reach_y = std::max(centre_y, height - 1 - centre_y);
    const std::int64_t past_every_pixel = reach_x * reach_x + reach_y * reach_y + 1;

    // Level m holds the distances first_distance + m; below first_distance alpha is capped at
    // 255, and the last level, distance ≥ intensity, has alpha 0.
    const std::uint32_t intensity = light.intensity;
    const std::int64_t first_distance = intensity > 255 ? intensity - 255 : 0;
    const int last_level = static_cast<int>(intensity - first_distance);
    std::vector<std::int64_t> level_start(static_cast<std::size_t>(last_level) + 2);
    std::vector<std::uint32_t> level_word(static_cast<std::size_t>(last_level) + 1);
    for (int m = 0; m <= last_level; ++m) {
        level_start[m] = m == 0 ? 0 : threshold(first_distance + m, light.falloff, past_every_pixel);
        const std::uint32_t alpha = m == last_level ? 0 : std::min<std::uint32_t>(intensity - static_cast<std::uint32_t>(first_distance + m), 255);
        level_word[m] = alpha << 24 | light.colour;
    }
    level_start[last_level + 1] = past_every_pixel + 1;  // never reached: ends the walk
    const std::uint32_t dark = level_word[last_level];

    std::vector<std::uint32_t> half(static_cast<std::size_t>(reach_x) + 1);
    auto build_row = [&](std::int64_t dy, std::uint32_t* pixels) {
        const std::int64_t dy_squared = dy * dy;
        if (dy_squared >= level_start[last_level]) {
            std::fill_n(pixels, width, dark);
            return;
        }
        int m = 0;
        std::int64_t dx = 0;
        for (std::int64_t s = dy_squared; dx <= reach_x; s += 2 * dx + 1, ++dx) {
            while (level_start[m + 1] <= s) ++m;
            if (m == last_level) break;
            half[dx] = level_word[m];
        }
        std::fill(half.begin() + dx, half.end(), dark);
        for (std::int64_t column = 0; column < centre_x; ++column) pixels[column] = half[centre_x - column];
        std::memcpy(pixels + centre_x, half.data(), static_cast<std::size_t>(width - centre_x) * 4);
    };

    // Rows the same distance above and below the centre are equal: build the lower one, copy it.
    for (std::int64_t row = centre_y; row < height; ++row) build_row(row - centre_y, image_row(light.image, static_cast<int>(row)));
    for (std::int64_t row = centre_y - 1; row >= 0; --row) {
        const std::int64_t twin = 2 * centre_y - row;
        std::uint32_t* pixels = image_row(light.image, static_cast<int>(row));
        if (twin < height) {
            std::memcpy(pixels, image_row(light.image, static_cast<int>(twin)), static_cast<std::size_t>(width) * 4);
        } else {
            build_row(centre_y - row, pixels);
        }
    }
}
