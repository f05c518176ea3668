/*
 * Draws text by clipping its 8-pixel-high strip to the target once, then copying the set glyph
 * bits row by row across all visible cells. DrawTarget supplies the image, and the rows touched
 * are reported to it at the end.
 */
#include "platform/font.h"

#include <algorithm>

#include "platform/draw_target.h"

bool draw_text(Image* target, double x, double y, Text text) {
    DrawTarget draw(target);
    Image* image = draw.image();
    if (image == nullptr) return false;
    std::int64_t left = 0;
    std::int64_t top = 0;
    // A position that round_coordinate rejects draws nothing yet returns true; false is kept for a
    // missing image.
    if (!round_coordinate(x, left) || !round_coordinate(y, top)) return true;

    const std::string_view bytes = text.bytes();
    const std::int64_t width = image->width;
    const std::int64_t height = image->height;
    const std::int64_t first_row = std::max<std::int64_t>(top, 0);
    const std::int64_t last_row = std::min<std::int64_t>(top + GLYPH_SIZE, height) - 1;
    // Only the cells that can overlap the image are visited, however long the text.
    const std::int64_t cell_count = static_cast<std::int64_t>(bytes.size());
    // With left = -20 this gives 2: cell 2 spans -4 to 3, so the per-pixel test below still trims
    // its left part.
    const std::int64_t first_cell = std::max<std::int64_t>(0, (-left) / GLYPH_SIZE);
    // Rounds up to keep a partly visible last cell: width 20 and left 0 give 27 / 8 = 3.
    const std::int64_t end_cell = std::min<std::int64_t>(cell_count, (width - left + GLYPH_SIZE - 1) / GLYPH_SIZE);
    if (first_row > last_row || first_cell >= end_cell) return true;

    for (std::int64_t row = first_row; row <= last_row; ++row) {
        std::uint32_t* pixels = image_row(image, static_cast<int>(row));
        const int glyph_row = static_cast<int>(row - top);
        for (std::int64_t cell = first_cell; cell < end_cell; ++cell) {
            // Without the unsigned cast, bytes from 128 up could become negative indexes where
            // char is signed.
            const auto glyph = static_cast<unsigned char>(bytes[static_cast<std::size_t>(cell)]);
            const std::uint8_t bits = FONT_GLYPHS[glyph][glyph_row];
            if (bits == 0) continue;
            const std::int64_t cell_left = left + cell * GLYPH_SIZE;
            for (int column = 0; column < GLYPH_SIZE; ++column) {
                const std::int64_t px = cell_left + column;
                if ((bits & (0x80 >> column)) != 0 && px >= 0 && px < width) pixels[px] = TEXT_COLOUR;
            }
        }
    }
    draw.mark_lines(static_cast<int>(first_row), static_cast<int>(last_row));
    return true;
}
