// The built-in 8 × 8 font. Its glyphs are drawn as pixel art in font_glyphs.txt, with the rules
// they follow; the build turns that file into these rows (tools/generators/glyph_table.cmake).

#include "platform/text/font_glyphs.h"

#include <cstdint>

const std::uint8_t FONT_GLYPHS[256][8] = {
#include "font_glyph_rows.inc"
};
