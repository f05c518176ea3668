#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drawing/band_threads.h"
#include "platform/drawing/blend.h"
#include "platform/drawing/draw_rows.h"
#include "platform/drawing/draw_target.h"
#include "platform/drawing/drawing_hooks.h"
#include "platform/drawing/recorded_drawing.h"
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

void put_band(void* context, int first, int end) {
    const auto& put = *static_cast<const PutRows*>(context);
    put_rows(put, put.area.first_row + first, put.area.first_row + end);
}

// An image put onto itself: rows go in the order that reads each source row before it is
// overwritten, and spans within one row may overlap.
void put_onto_itself(const PutRows& put) {
    const DrawArea& area = put.area;
    const bool bottom_up = area.top > 0;
    const bool same_rows = area.top == 0;
    const std::size_t count = area.columns();
    const auto source_column = static_cast<std::size_t>(area.first_column - area.left);
    for (int i = 0; i < area.rows(); ++i) {
        const auto row = static_cast<int>(bottom_up ? area.end_row - 1 - i : area.first_row + i);
        std::uint32_t* dst = image_row(put.target, row) + area.first_column;
        const std::uint32_t* src = image_row(put.source, static_cast<int>(row - area.top)) + source_column;
        if (put.mode == BlitMode::copy) {
            if (same_rows) {
                std::memmove(dst, src, count * 4);
            } else {
                std::memcpy(dst, src, count * 4);
            }
        } else if (same_rows) {
            blend_overlapping(dst, src, count, put.blend);
        } else {
            put.blend(dst, src, count);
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
    const std::optional<DrawArea> area = draw.clip(x, y, source->width, source->height);
    if (!area) return true;

    PutRows put{
        .target = image,
        .source = source,
        .area = *area,
        .mode = mode,
        .blend = hooked_blend_kernel(chosen_blend_kernel().blend_row),
    };
    if (image == source) {
        // The screen put onto itself reads its own pixels, so what was recorded before comes first.
        run_recorded_drawing();
        put_onto_itself(put);
    } else if (draw.records()) {
        record_put(put);
    } else {
        run_put_in_bands(area->rows(), area->columns(), put_band, &put);
    }
    draw.mark_lines(static_cast<int>(area->first_row), static_cast<int>(area->end_row - 1));
    return true;
}
