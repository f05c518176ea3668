// Checks on the built-in font's glyph table: every glyph drawn and told apart, box drawing pieces
// that meet across cell edges, and the table the right way up and round.

#include "platform/font.h"
#include "platform/text/font_glyphs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

const std::uint8_t* glyph(unsigned char c) { return FONT_GLYPHS[c]; }

bool lit(int c, int x, int y) { return (FONT_GLYPHS[c][y] & (0x80 >> x)) != 0; }

bool is_blank(int c) {
    for (int y = 0; y < GLYPH_SIZE; ++y) {
        if (FONT_GLYPHS[c][y] != 0) return false;
    }
    return true;
}

int lit_count(int c) {
    int count = 0;
    for (int y = 0; y < GLYPH_SIZE; ++y) count += std::popcount(FONT_GLYPHS[c][y]);
    return count;
}

// Column x of glyph c packed like a row: row 0 in bit 7.
std::uint8_t column(int c, int x) {
    unsigned bits = 0;
    for (int y = 0; y < GLYPH_SIZE; ++y) bits = (bits << 1) | (lit(c, x, y) ? 1u : 0u);
    return static_cast<std::uint8_t>(bits);
}

// Leftmost lit column of a row; 8 when the row is empty.
int leftmost(std::uint8_t row) { return std::countl_zero(row); }

TEST(FontGlyphs, OnlyNullSpaceAndNoBreakSpaceAreBlank) {
    for (int c = 0; c < 256; ++c) {
        const bool blank_expected = c == 0 || c == ' ' || c == 255;
        EXPECT_EQ(is_blank(c), blank_expected) << "glyph " << c;
    }
}

TEST(FontGlyphs, NoTwoDrawnGlyphsAreAlike) {
    for (int a = 0; a < 256; ++a) {
        if (is_blank(a)) continue;
        for (int b = a + 1; b < 256; ++b) {
            EXPECT_NE(std::memcmp(FONT_GLYPHS[a], FONT_GLYPHS[b], GLYPH_SIZE), 0)
                << "glyphs " << a << " and " << b;
        }
    }
}

TEST(FontGlyphs, TextGlyphsKeepTheRightColumnAndDescenderRowFree) {
    // Only the inverse symbols, '_', the shades, box drawing and blocks reach the right edge.
    for (int c = 0; c < 256; ++c) {
        const bool fills_cell = c == 8 || c == 10 || c == '_' || (c >= 176 && c <= 223);
        if (!fills_cell) {
            EXPECT_EQ(column(c, 7), 0) << "glyph " << c;
        }
    }
    // Letters sit on row 6; only those with descenders reach row 7.
    constexpr std::string_view descenders = "gjpqy";
    for (int c = 'A'; c <= 'z'; ++c) {
        if (c > 'Z' && c < 'a') continue;
        const bool descends = descenders.find(static_cast<char>(c)) != std::string_view::npos;
        EXPECT_EQ(FONT_GLYPHS[c][7] != 0, descends) << "letter " << static_cast<char>(c);
        EXPECT_NE(FONT_GLYPHS[c][6], 0) << "letter " << static_cast<char>(c);
    }
}

TEST(FontGlyphs, GlyphsStandUprightAndFaceTheRightWay) {
    // 'L': a stroke down the left of every letter row, the foot only on the bottom one.
    for (int y = 0; y < 7; ++y) EXPECT_NE(glyph('L')[y] & 0xF0, 0) << "row " << y;
    for (int y = 0; y < 6; ++y) EXPECT_EQ(glyph('L')[y] & 0x0F, 0) << "row " << y;
    EXPECT_NE(glyph('L')[6] & 0x0F, 0);
    // '_' lies on the bottom row alone.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(glyph('_')[y], 0) << "row " << y;
    EXPECT_EQ(glyph('_')[7], 0xFF);
    // '/' leans right: its top row starts further right than its bottom row.
    int top = 0;
    while (glyph('/')[top] == 0) ++top;
    int bottom = 7;
    while (glyph('/')[bottom] == 0) --bottom;
    EXPECT_GT(leftmost(glyph('/')[top]), leftmost(glyph('/')[bottom]));
    // The right-pointing triangle is tallest at its left, the left-pointing one at its right.
    EXPECT_GT(std::popcount(column(16, 0)), std::popcount(column(16, 5)));
    EXPECT_GT(std::popcount(column(17, 6)), std::popcount(column(17, 1)));
}

TEST(FontGlyphs, BlocksFillTheirPartOfTheCellAndShadesDarkenInOrder) {
    struct Block {
        int code;
        std::uint8_t rows[8];
    };
    const Block blocks[] = {
        {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full
        {220, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half
        {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
        {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
        {223, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // upper half
    };
    for (const Block& block : blocks) {
        for (int y = 0; y < GLYPH_SIZE; ++y) {
            EXPECT_EQ(FONT_GLYPHS[block.code][y], block.rows[y])
                << "glyph " << block.code << " row " << y;
        }
    }
    EXPECT_LT(lit_count(176), lit_count(177));
    EXPECT_LT(lit_count(177), lit_count(178));
}

// Where a line crosses a cell edge, as the bits of that edge's pixels (first pixel in bit 7):
// single lines in the middle (column or row 3), double lines either side of it (2 and 4).
constexpr std::uint8_t NONE = 0x00, ONE = 0x10, TWO = 0x28;

struct BoxPiece {
    int code;
    std::uint8_t up, down, left, right;
};

constexpr BoxPiece BOX_PIECES[] = {
    {179, ONE, ONE, NONE, NONE},  {180, ONE, ONE, ONE, NONE},   {181, ONE, ONE, TWO, NONE},
    {182, TWO, TWO, ONE, NONE},   {183, NONE, TWO, ONE, NONE},  {184, NONE, ONE, TWO, NONE},
    {185, TWO, TWO, TWO, NONE},   {186, TWO, TWO, NONE, NONE},  {187, NONE, TWO, TWO, NONE},
    {188, TWO, NONE, TWO, NONE},  {189, TWO, NONE, ONE, NONE},  {190, ONE, NONE, TWO, NONE},
    {191, NONE, ONE, ONE, NONE},  {192, ONE, NONE, NONE, ONE},  {193, ONE, NONE, ONE, ONE},
    {194, NONE, ONE, ONE, ONE},   {195, ONE, ONE, NONE, ONE},   {196, NONE, NONE, ONE, ONE},
    {197, ONE, ONE, ONE, ONE},    {198, ONE, ONE, NONE, TWO},   {199, TWO, TWO, NONE, ONE},
    {200, TWO, NONE, NONE, TWO},  {201, NONE, TWO, NONE, TWO},  {202, TWO, NONE, TWO, TWO},
    {203, NONE, TWO, TWO, TWO},   {204, TWO, TWO, NONE, TWO},   {205, NONE, NONE, TWO, TWO},
    {206, TWO, TWO, TWO, TWO},    {207, ONE, NONE, TWO, TWO},   {208, TWO, NONE, ONE, ONE},
    {209, NONE, ONE, TWO, TWO},   {210, NONE, TWO, ONE, ONE},   {211, TWO, NONE, NONE, ONE},
    {212, ONE, NONE, NONE, TWO},  {213, NONE, ONE, NONE, TWO},  {214, NONE, TWO, NONE, ONE},
    {215, TWO, TWO, ONE, ONE},    {216, ONE, ONE, TWO, TWO},    {217, ONE, NONE, ONE, NONE},
    {218, NONE, ONE, NONE, ONE},
};

// Bit per cell side (top, bottom, left, right) reached by the 4-connected pixels joined to
// (x, y); clears them from `pixels`.
int sides_reached(bool (&pixels)[8][8], int x, int y) {
    int stack[64][2];
    int depth = 0;
    int sides = 0;
    pixels[y][x] = false;
    stack[depth][0] = x;
    stack[depth][1] = y;
    ++depth;
    while (depth > 0) {
        --depth;
        const int px = stack[depth][0], py = stack[depth][1];
        sides |= (py == 0 ? 1 : 0) | (py == 7 ? 2 : 0) | (px == 0 ? 4 : 0) | (px == 7 ? 8 : 0);
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int nx = px + step[0], ny = py + step[1];
            if (nx < 0 || nx > 7 || ny < 0 || ny > 7 || !pixels[ny][nx]) continue;
            pixels[ny][nx] = false;
            stack[depth][0] = nx;
            stack[depth][1] = ny;
            ++depth;
        }
    }
    return sides;
}

TEST(FontGlyphs, BoxDrawingPiecesMeetTheirNeighboursAtTheSameColumnsAndRows) {
    ASSERT_EQ(std::size(BOX_PIECES), 218u - 179u + 1u);
    for (const BoxPiece& piece : BOX_PIECES) {
        const int c = piece.code;
        EXPECT_EQ(FONT_GLYPHS[c][0], piece.up) << "top edge of " << c;
        EXPECT_EQ(FONT_GLYPHS[c][7], piece.down) << "bottom edge of " << c;
        EXPECT_EQ(column(c, 0), piece.left) << "left edge of " << c;
        EXPECT_EQ(column(c, 7), piece.right) << "right edge of " << c;

        // Every stroke runs from one edge to another: no gaps, stubs or stray pixels.
        bool pixels[8][8];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) pixels[y][x] = lit(c, x, y);
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (!pixels[y][x]) continue;
                EXPECT_GE(std::popcount(static_cast<unsigned>(sides_reached(pixels, x, y))), 2)
                    << "stroke through (" << x << ", " << y << ") of " << c;
            }
        }
    }
    // The integral halves stack into one sign on the single vertical line's column.
    EXPECT_EQ(FONT_GLYPHS[244][7], ONE);
    EXPECT_EQ(FONT_GLYPHS[245][0], ONE);
}

}  // namespace
