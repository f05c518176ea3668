#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/blend.h"
#include "platform/draw_target.h"
#include "platform/image.h"

namespace {

constexpr std::size_t BOUNCE_PIXELS = 256;

// Blends a span of an image onto its own row where the two spans may overlap: piece by piece
// through a small buffer, in the direction that reads every source pixel before it is written.
void blend_overlapping(std::uint32_t* dst, const std::uint32_t* src, std::size_t count, BlendRowFunction blend) {
    std::uint32_t bounce[BOUNCE_PIXELS];
    if (dst < src) {
        for (std::size_t start = 0; start < count; start += BOUNCE_PIXELS) {
            const std::size_t n = std::min(BOUNCE_PIXELS, count - start);
            std::memcpy(bounce, src + start, n * 4);
            blend(dst + start, bounce, n);
        }
    } else {
        for (std::size_t end = count; end > 0;) {
            const std::size_t n = std::min(BOUNCE_PIXELS, end);
            end -= n;
            std::memcpy(bounce, src + end, n * 4);
            blend(dst + end, bounce, n);
        }
    }
}

}  // namespace

bool round_coordinate(double value, std::int64_t& rounded) {
    if (std::isnan(value)) return false;
    const auto limit = static_cast<double>(FAR_OFF_IMAGE);
    // std::round takes halves away from zero and is exact, unlike floor(value + 0.5).
    rounded = static_cast<std::int64_t>(std::round(std::clamp(value, -limit, limit)));
    return true;
}

bool put_image(Image* target, double x, double y, const Image* source, BlitMode mode) {
    // Bad arguments are turned away before the screen lock is taken.
    if (mode != BlitMode::copy && mode != BlitMode::alpha) return false;
    if (!is_valid_image(source)) return false;
    DrawTarget draw(target);
    Image* image = draw.image();
    if (image == nullptr) return false;

    std::int64_t left = 0;
    std::int64_t top = 0;
    if (!round_coordinate(x, left) || !round_coordinate(y, top)) return true;

    // Positions are at most FAR_OFF_IMAGE away and sizes below 2^32, so none of this overflows.
    const std::int64_t first_column = std::max<std::int64_t>(left, 0);
    const std::int64_t end_column = std::min<std::int64_t>(left + source->width, image->width);
    const std::int64_t first_row = std::max<std::int64_t>(top, 0);
    const std::int64_t end_row = std::min<std::int64_t>(top + source->height, image->height);
    if (first_column >= end_column || first_row >= end_row) return true;

    const auto count = static_cast<std::size_t>(end_column - first_column);
    const auto source_column = static_cast<std::size_t>(first_column - left);
    const BlendRowFunction blend = chosen_blend_kernel().blend_row;
    // An image put onto itself: rows go in the order that reads each source row before it is
    // overwritten, and spans within one row may overlap.
    const bool onto_itself = image == source;
    const bool bottom_up = onto_itself && top > 0;
    const bool same_rows = onto_itself && top == 0;

    for (std::int64_t k = 0; k < end_row - first_row; ++k) {
        const std::int64_t row = bottom_up ? end_row - 1 - k : first_row + k;
        std::uint32_t* dst = image_row(image, static_cast<int>(row)) + first_column;
        const std::uint32_t* src = image_row(source, static_cast<int>(row - top)) + source_column;
        if (mode == BlitMode::copy) {
            if (same_rows) {
                std::memmove(dst, src, count * 4);
            } else {
                std::memcpy(dst, src, count * 4);
            }
        } else if (same_rows) {
            blend_overlapping(dst, src, count, blend);
        } else {
            blend(dst, src, count);
        }
    }
    draw.mark_lines(static_cast<int>(first_row), static_cast<int>(end_row - 1));
    return true;
}
