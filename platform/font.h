#pragma once
// Bitmap text in the built-in 8 × 8 font, one glyph per code page 437 byte.

#include <cstdint>

#include "platform/image.h"
#include "platform/text.h"

inline constexpr std::uint32_t TEXT_COLOUR = 0xFFFFFFFF;

// Draws one 8 × 8 cell per byte from (x, y) rightwards on `target` (null: the screen): glyph
// pixels become TEXT_COLOUR, the others stay. Clipped, and x and y rounded as for put_image.
// Returns false when there is no target or no screen.
bool draw_text(Image* target, double x, double y, Text text);
