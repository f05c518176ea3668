#pragma once
// The row work of put_image and draw_text, once their arguments are checked and clipped: what
// the immediate path runs at once and the recorded path (recorded_drawing.h) runs band by band.
// Internal to the platform layer.

#include <cstdint>
#include <string_view>

#include "platform/drawing/blend.h"
#include "platform/image.h"

// A drawing's place on its target: its rounded top-left corner, and the part of it on the
// target, never empty, in the target's rows and columns.
struct DrawArea {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t first_column = 0;
    std::int64_t end_column = 0;
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;

    int rows() const { return static_cast<int>(end_row - first_row); }
    std::size_t columns() const { return static_cast<std::size_t>(end_column - first_column); }
};

// One put of `source` (an image other than `target`) onto `target`.
struct PutRows {
    Image* target;
    const Image* source;
    DrawArea area;
    BlitMode mode;
    BlendRowFunction blend;
};

// One line of text on `target`; `bytes` must stay valid while its rows are drawn.
struct TextRows {
    Image* target;
    DrawArea area;
    std::string_view bytes;
};

// Draws the target rows from first_row to end_row − 1 that the drawing covers; rows outside its
// area are left alone, so any band of the target can be given.
void put_rows(const PutRows& put, std::int64_t first_row, std::int64_t end_row);
void text_rows(const TextRows& text, std::int64_t first_row, std::int64_t end_row);
