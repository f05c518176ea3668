#pragma once
// The built-in 8 × 8 font, one glyph per code page 437 byte (font.h draws with it).

#include <cstdint>

inline constexpr int GLYPH_SIZE = 8;

// Row y of glyph c is FONT_GLYPHS[c][y]; bit 7 is the leftmost pixel.
extern const std::uint8_t FONT_GLYPHS[256][8];
