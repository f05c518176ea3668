// The fast rebuild of a Light's picture, bit for bit equal to rebuild_plain.
//
// A pixel's alpha depends only on s = dx² + dy², and never rises as s grows: the square root
// and the product are correctly rounded, so monotonic, and so is rounding to an integer. The
// picture therefore has at most 256 alpha levels, each starting at a threshold of s, and a
// handful of exact evaluations per level find the thresholds. A table from s to level then
// gives every pixel without a branch; rows are built from the centre outwards and mirrored left
// to right and top to bottom.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "demo/light.h"

namespace {

// The smallest s in [0, limit] whose distance nearest(√s × f) reaches `distance`, or limit
// when none below it does.
std::int64_t threshold(std::int64_t distance, double falloff, std::int64_t limit) {
    auto distance_at = [&](std::int64_t s) { return light_distance(falloff, s); };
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

// The picture's geometry and levels.
struct PictureRows {
    Image* image;
    std::int64_t width;
    std::int64_t centre_x;
    std::int64_t centre_y;
    std::int64_t reach_x;
    std::int64_t glow_end;  // the first s outside the glow
    const std::uint8_t* level_of;  // level of every s below glow_end
    const std::uint32_t* level_word;  // pixel word of every level
    std::uint32_t dark;  // the pixel word outside the glow

    std::uint32_t* row(std::int64_t r) const { return image_row(image, static_cast<int>(r)); }

    // Builds the row at vertical distance dy from the centre, writing each pixel of the glow to
    // both sides of the centre column at once.
    void build(std::int64_t dy, std::uint32_t* pixels) const {
        std::int64_t dx = 0;
        for (std::int64_t s = dy * dy; dx <= reach_x && s < glow_end; s += 2 * dx + 1, ++dx) {
            const std::uint32_t word = level_word[level_of[static_cast<std::size_t>(s)]];
            if (centre_x + dx < width) pixels[centre_x + dx] = word;
            if (dx <= centre_x) pixels[centre_x - dx] = word;
        }
        if (centre_x + dx < width) std::fill(pixels + centre_x + dx, pixels + width, dark);
        if (dx <= centre_x) std::fill(pixels, pixels + centre_x - dx + 1, dark);
    }
};

// Rows centre_y + first to centre_y + end − 1.
void build_lower_rows(const PictureRows& picture, std::int64_t first, std::int64_t end) {
    for (std::int64_t k = first; k < end; ++k) picture.build(k, picture.row(picture.centre_y + k));
}

// Rows first to end − 1, above the centre. A row equals its twin as far below the centre, which
// is copied, unless it lies wholly outside the glow, where filling is cheaper than copying.
void build_upper_rows(const PictureRows& picture, std::int64_t first, std::int64_t end) {
    const std::int64_t height = picture.image->height;
    for (std::int64_t row = first; row < end; ++row) {
        const std::int64_t dy = picture.centre_y - row;
        const std::int64_t twin = picture.centre_y + dy;
        if (twin < height && dy * dy < picture.glow_end) {
            std::memcpy(picture.row(row), picture.row(twin), static_cast<std::size_t>(picture.width) * 4);
        } else {
            picture.build(dy, picture.row(row));
        }
    }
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
    std::vector<std::int64_t> level_start(static_cast<std::size_t>(last_level) + 1);
    std::vector<std::uint32_t> level_word(static_cast<std::size_t>(last_level) + 1);
    for (int m = 0; m <= last_level; ++m) {
        level_start[m] = m == 0 ? 0 : threshold(first_distance + m, light.falloff, past_every_pixel);
        const std::uint32_t alpha = m == last_level ? 0 : std::min<std::uint32_t>(intensity - static_cast<std::uint32_t>(first_distance + m), 255);
        level_word[m] = alpha << 24 | light.colour;
    }
    // Every s from the centre out to where the glow ends, with its level. At most 256 levels
    // fit a byte each, and the table (half a megabyte at most) stays in the cache.
    const std::int64_t glow_end = level_start[last_level];
    static thread_local std::vector<std::uint8_t> level_of;
    level_of.resize(static_cast<std::size_t>(glow_end));
    for (int m = 0; m < last_level; ++m) {
        std::fill(level_of.begin() + level_start[m], level_of.begin() + level_start[m + 1], static_cast<std::uint8_t>(m));
    }

    const PictureRows picture{
        .image = light.image,
        .width = width,
        .centre_x = centre_x,
        .centre_y = centre_y,
        .reach_x = reach_x,
        .glow_end = glow_end,
        .level_of = level_of.data(),
        .level_word = level_word.data(),
        .dark = level_word[last_level],
    };
    // The rows below the centre first, as the rows above copy them. (Sharing the rows out
    // between threads was tried: the table and the rows then travel between the cores' caches,
    // and it came out slower.)
    build_lower_rows(picture, 0, height - picture.centre_y);
    build_upper_rows(picture, 0, picture.centre_y);
}
