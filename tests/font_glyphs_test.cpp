// Checks on the built-in font's glyph table: every glyph drawn and told apart, box drawing pieces
// that meet across cell edges, and the table the right way up and round.

#include "platform/font.h"
#include "platform/text/font_glyphs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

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

// Every piece is a shape, the sides of the cell its lines reach, in one of four styles: single or
// double vertical lines with single or double horizontal ones. A straight line is the same piece
// in both styles of the lines it lacks.
enum CellSide : unsigned { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8 };

struct BoxShape {
    unsigned sides;
    int codes[4];  // vertical and horizontal lines: single and single, single and double, double and single, double and double
};

constexpr BoxShape BOX_SHAPES[] = {
    {UP | DOWN, {179, 179, 186, 186}},                 // │ ║
    {LEFT | RIGHT, {196, 205, 196, 205}},              // ─ ═
    {DOWN | LEFT, {191, 184, 183, 187}},               // ┐ ╕ ╖ ╗
    {UP | LEFT, {217, 190, 189, 188}},                 // ┘ ╛ ╜ ╝
    {UP | RIGHT, {192, 212, 211, 200}},                // └ ╘ ╙ ╚
    {DOWN | RIGHT, {218, 213, 214, 201}},              // ┌ ╒ ╓ ╔
    {UP | DOWN | LEFT, {180, 181, 182, 185}},          // ┤ ╡ ╢ ╣
    {UP | DOWN | RIGHT, {195, 198, 199, 204}},         // ├ ╞ ╟ ╠
    {DOWN | LEFT | RIGHT, {194, 209, 210, 203}},       // ┬ ╤ ╥ ╦
    {UP | LEFT | RIGHT, {193, 207, 208, 202}},         // ┴ ╧ ╨ ╩
    {UP | DOWN | LEFT | RIGHT, {197, 216, 215, 206}},  // ┼ ╪ ╫ ╬
};

struct BoxPiece {
    int code;
    std::uint8_t up, down, left, right;
};

std::vector<BoxPiece> box_pieces() {
    std::vector<BoxPiece> pieces;
    for (const BoxShape& shape : BOX_SHAPES) {
        for (int style = 0; style < 4; ++style) {
            const std::uint8_t vertical = style < 2 ? ONE : TWO;
            const std::uint8_t horizontal = style % 2 == 0 ? ONE : TWO;
            const auto edge = [&](CellSide side, std::uint8_t line) { return (shape.sides & side) != 0 ? line : NONE; };
            pieces.push_back({shape.codes[style], edge(UP, vertical), edge(DOWN, vertical), edge(LEFT, horizontal), edge(RIGHT, horizontal)});
        }
    }
    return pieces;
}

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
    const std::vector<BoxPiece> pieces = box_pieces();
    std::set<int> codes;
    for (const BoxPiece& piece : pieces) codes.insert(piece.code);
    ASSERT_EQ(codes.size(), 218u - 179u + 1u);
    ASSERT_EQ(*codes.begin(), 179);
    ASSERT_EQ(*codes.rbegin(), 218);
    for (const BoxPiece& piece : pieces) {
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
