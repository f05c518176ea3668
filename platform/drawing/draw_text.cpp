/*
 * Draws one line of text in square cells of GLYPH_SIZE pixels, on an image or, for a null target,
 * the screen, at once or recorded for the unlock.
 */
#include "platform/font.h"

#include <algorithm>

#include "platform/drawing/draw_rows.h"
#include "platform/drawing/draw_target.h"
#include "platform/drawing/recorded_drawing.h"
#include "platform/text/font_glyphs.h"

bool draw_text(Image* target, double x, double y, Text text) {
    DrawTarget draw(target);
    Image* image = draw.image();
    if (image == nullptr) return false;
    const std::string_view bytes = text.bytes();
    // Cells that far right are off every image; the bound keeps the width's product small.
    const auto cells = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes.size(), FAR_OFF_IMAGE));
    const std::optional<DrawArea> area = draw.clip(x, y, cells * GLYPH_SIZE, GLYPH_SIZE);
    // Empty text, a NaN position or a place wholly off the image leaves nothing to draw, which
    // still counts as success.
    if (!area) return true;

    const TextRows rows{.target = image, .area = *area, .bytes = bytes};
    if (draw.records()) {
        record_text(rows);
    } else {
        text_rows(rows, area->first_row, area->end_row);
    }
    // end_row is exclusive but mark_lines takes its last row inclusive: an area of rows 10 up to
    // 18 marks 10 to 17.
    draw.mark_lines(static_cast<int>(area->first_row), static_cast<int>(area->end_row - 1));
    return true;
}
