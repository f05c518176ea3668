#include "demo/light_rule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "demo/extended_distance.h"
#include "demo/light.h"

// llrintl follows the rounding mode, which is to nearest with ties to even unless a program
// changes it; this one never does.
std::int64_t nearest(long double value) { return llrintl(value); }

std::int64_t light_distance(std::int64_t squared_distance, double falloff) {
#if LDBL_MANT_DIG == 64
    return nearest(sqrtl(static_cast<long double>(squared_distance)) * static_cast<long double>(falloff));
#else
    // This long double is not the 80-bit type the pictures are defined with.
    return extended_distance(squared_distance, falloff);
#endif
}

std::uint32_t light_alpha(std::uint32_t intensity, double falloff, std::int64_t squared_distance) {
    const std::int64_t distance = light_distance(squared_distance, falloff);
    if (distance < 0 || static_cast<std::uint64_t>(distance) > intensity) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(intensity - static_cast<std::uint64_t>(distance), 255));
}

void rebuild_per_pixel(Light& light) {
    if (light.is_ready != FLAG_ON) return;
    const auto width = static_cast<int>(light.image->width);
    const auto height = static_cast<int>(light.image->height);
    const std::int64_t centre_x = nearest(width / 2.0L);
    const std::int64_t centre_y = nearest(height / 2.0L);
    for (int row = 0; row < height; ++row) {
        std::uint32_t* pixels = image_row(light.image.get(), row);
        const std::int64_t dy = row - centre_y;
        for (int column = 0; column < width; ++column) {
            const std::int64_t dx = column - centre_x;
            pixels[column] = light_alpha(light.intensity, light.falloff, dx * dx + dy * dy) << 24 | light.colour;
        }
    }
}
