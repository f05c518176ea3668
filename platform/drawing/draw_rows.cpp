#include "platform/drawing/draw_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/font.h"
#include "platform/text/font_glyphs.h"

void put_rows(const PutRows& put, std::int64_t first_row, std::int64_t end_row) {
    const DrawArea& area = put.area;
    const std::size_t count = area.columns();
    const auto source_column = static_cast<std::size_t>(area.first_column - area.left);
    // Where the source is noted transparent outside a span of each row, an alpha put reads and
    // blends that span alone: elsewhere it would leave every pixel as it is.
    const RowSpan* spans = put.mode == BlitMode::alpha ? transparent_outside(put.source) : nullptr;
    for (std::int64_t row = std::max(first_row, area.first_row); row < std::min(end_row, area.end_row); ++row) {
        const auto source_row = static_cast<int>(row - area.top);
        std::size_t first = 0;
        std::size_t end = count;
        if (spans != nullptr) {
            const RowSpan span = spans[source_row];
            first = std::clamp<std::size_t>(span.first, source_column, source_column + count) - source_column;
            end = std::clamp<std::size_t>(span.end, source_column, source_column + count) - source_column;
            if (first >= end) continue;
        }
        std::uint32_t* dst = image_row(put.target, static_cast<int>(row)) + area.first_column + first;
        const std::uint32_t* src = image_row(put.source, source_row) + source_column + first;
        if (put.mode == BlitMode::copy) {
            std::memcpy(dst, src, count * 4);
        } else {
            put.blend(dst, src, end - first);
        }
    }
}

void text_rows(const TextRows& text, std::int64_t first_row, std::int64_t end_row) {
    const DrawArea& area = text.area;
    // Only the cells that overlap the target are visited, however long the text.
    const std::int64_t first_cell = (area.first_column - area.left) / GLYPH_SIZE;
    // Rounds up to include a partly covered last cell: 17 columns of 8-pixel cells give 24 / 8 =
    // 3.
    const std::int64_t end_cell = (area.end_column - area.left + GLYPH_SIZE - 1) / GLYPH_SIZE;
    for (std::int64_t row = std::max(first_row, area.first_row); row < std::min(end_row, area.end_row); ++row) {
        std::uint32_t* pixels = image_row(text.target, static_cast<int>(row));
        const auto glyph_row = static_cast<int>(row - area.top);
        for (std::int64_t cell = first_cell; cell < end_cell; ++cell) {
            // Where char is signed, bytes above 127 would otherwise index before the table.
            const auto glyph = static_cast<unsigned char>(text.bytes[static_cast<std::size_t>(cell)]);
            const std::uint8_t bits = FONT_GLYPHS[glyph][glyph_row];
            if (bits == 0) continue;
            const std::int64_t cell_left = area.left + cell * GLYPH_SIZE;
            // Only a cell cut by the area's edge needs each pixel's column checked.
            const bool whole = cell_left >= area.first_column && cell_left + GLYPH_SIZE <= area.end_column;
            // Each step clears the lowest set bit, so 0x60 draws offset 2, then 1.
            for (unsigned left = bits; left != 0; left &= left - 1) {
                // Bit 7 is the cell's leftmost pixel.
                const std::int64_t px = cell_left + (GLYPH_SIZE - 1 - std::countr_zero(left));
                if (whole || (px >= area.first_column && px < area.end_column)) pixels[px] = TEXT_COLOUR;
            }
        }
    }
}
