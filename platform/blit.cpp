#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/blend.h"
#include "platform/draw_target.h"
#include "platform/image.h"
#include "platform/row_bands.h"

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

// One put, clipped: its rows first_row + k for k in a band go from the source's rows
// first_row + k − top.
struct BlitRows {
    Image* target;
    const Image* source;
    std::int64_t top;
    std::int64_t first_row;
    std::int64_t first_column;
    std::size_t source_column;
    std::size_t count;
    BlitMode mode;
    BlendRowFunction blend;

    std::uint32_t* target_row(std::int64_t k) const {
        return image_row(target, static_cast<int>(first_row + k)) + first_column;
    }
    const std::uint32_t* source_row(std::int64_t k) const {
        return image_row(source, static_cast<int>(first_row + k - top)) + source_column;
    }
};

void put_rows(void* context, int first, int end) {
    const auto& blit = *static_cast<const BlitRows*>(context);
    for (int k = first; k < end; ++k) {
        if (blit.mode == BlitMode::copy) {
            std::memcpy(blit.target_row(k), blit.source_row(k), blit.count * 4);
        } else {
            blit.blend(blit.target_row(k), blit.source_row(k), blit.count);
        }
    }
}

// An image put onto itself: rows go in the order that reads each source row before it is
// overwritten, and spans within one row may overlap.
void put_onto_itself(const BlitRows& blit, int rows) {
    const bool bottom_up = blit.top > 0;
    const bool same_rows = blit.top == 0;
    for (int i = 0; i < rows; ++i) {
        const int k = bottom_up ? rows - 1 - i : i;
        std::uint32_t* dst = blit.target_row(k);
        const std::uint32_t* src = blit.source_row(k);
        if (blit.mode == BlitMode::copy) {
            if (same_rows) {
                std::memmove(dst, src, blit.count * 4);
            } else {
                std::memcpy(dst, src, blit.count * 4);
            }
        } else if (same_rows) {
            blend_overlapping(dst, src, blit.count, blit.blend);
        } else {
            blit.blend(dst, src, blit.count);
        }
    }
}

}  // namespace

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

    const BlitRows blit{
        .target = image,
        .source = source,
        .top = top,
        .first_row = first_row,
        .first_column = first_column,
        .source_column = static_cast<std::size_t>(first_column - left),
        .count = static_cast<std::size_t>(end_column - first_column),
        .mode = mode,
        .blend = chosen_blend_kernel().blend_row,
    };
    const auto rows = static_cast<int>(end_row - first_row);
    if (image == source) {
        put_onto_itself(blit, rows);
    } else {
        run_in_row_bands(rows, blit.count, put_rows, const_cast<BlitRows*>(&blit));
    }
    draw.mark_lines(static_cast<int>(first_row), static_cast<int>(end_row - 1));
    return true;
}
