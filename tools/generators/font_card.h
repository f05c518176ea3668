#pragma once
// Where the font test card puts things, shared with the test that checks a capture of it.

inline constexpr int CARD_WIDTH = 400;
inline constexpr int CARD_HEIGHT = 320;
inline constexpr int CARD_GRID_X = 40;  // left edge of glyph 0
inline constexpr int CARD_GRID_Y = 40;  // top edge of glyph 0
inline constexpr int CARD_CELL = 16;    // distance between glyphs, across and down

// Top-left corner of glyph `c` on the card: 16 glyphs to a row, in code order.
inline constexpr int card_glyph_x(int c) { return CARD_GRID_X + (c % 16) * CARD_CELL; }
inline constexpr int card_glyph_y(int c) { return CARD_GRID_Y + (c / 16) * CARD_CELL; }
