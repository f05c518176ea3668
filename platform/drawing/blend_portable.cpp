// The portable blend kernel, which every processor runs, and which the vector kernels finish
// their rows with.

#include "platform/drawing/blend.h"

namespace {

// d + ⌊(s − d) × a / 256⌋, the division rounding towards minus infinity.
std::uint32_t blend_channel(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    const int product = (static_cast<int>(s) - static_cast<int>(d)) * static_cast<int>(a);
    const int step = product >= 0 ? product / 256 : -((-product + 255) / 256);
    return static_cast<std::uint32_t>(static_cast<int>(d) + step);
}

std::uint32_t blend_pixel(std::uint32_t d, std::uint32_t s) {
    const std::uint32_t a = s >> 24;
    std::uint32_t result = d & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        result |= blend_channel((s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
    }
    return result;
}

}  // namespace

void blend_row_portable(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) dst[i] = blend_pixel(dst[i], src[i]);
}
