#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/drawing/blend.h"
#include "platform/drawing/draw_target.h"
#include "platform/image.h"
#include "platform/test_hooks.h"
#include "testing/reference_blend.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

using ImagePtr = OwnedImage;

// An image of unlike pixels with unlike alphas, some of them 0 and some 255.
ImagePtr patterned_image(int width, int height, std::uint32_t seed) {
    ImagePtr image(allocate_image(width, height));
    std::uint32_t state = seed;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            state = state * 1664525u + 1013904223u;
            std::uint32_t pixel = state ^ (state >> 13);
            if (state % 5 == 0) pixel &= 0x00FFFFFF;
            if (state % 7 == 0) pixel |= 0xFF000000;
            image_row(image.get(), row)[column] = pixel;
        }
    }
    return image;
}

// Every word of the pixel block, the padding at the end of each row included.
std::vector<std::uint32_t> pixel_block(const Image* image) {
    const auto* first = image_row(image, 0);
    return {first, first + image->pitch / 4 * image->height};
}

// The target's pixel block after putting `source` with its top-left at (left, top), pixel by pixel.
std::vector<std::uint32_t> reference_put(const Image* target, const Image* source, std::optional<std::int64_t> left,
                                         std::optional<std::int64_t> top, BlitMode mode) {
    std::vector<std::uint32_t> block = pixel_block(target);
    const std::vector<std::uint32_t> from = pixel_block(source);
    if (!left || !top) return block;
    for (std::int64_t row = 0; row < target->height; ++row) {
        for (std::int64_t column = 0; column < target->width; ++column) {
            const std::int64_t sx = column - *left;
            const std::int64_t sy = row - *top;
            if (sx < 0 || sy < 0 || sx >= source->width || sy >= source->height) continue;
            const std::uint32_t s = from[static_cast<std::size_t>(sy * (source->pitch / 4) + sx)];
            std::uint32_t& d = block[static_cast<std::size_t>(row * (target->pitch / 4) + column)];
            d = mode == BlitMode::copy ? s : reference_blend(d, s);
        }
    }
    return block;
}

struct RoundingCase {
    double value;
    std::int64_t rounded;
};

TEST(RoundCoordinate, NearestWithHalvesAwayFromZeroClampedFarOff) {
    const RoundingCase cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {-1.5, -2},
        {2.5, 3},
        {-2.5, -3},
        {0.49999999999999994, 0},
        {-0.49999999999999994, 0},
        {1.4999999999999998, 1},
        {123456789.5, 123456790},
        {-7.25, -7},
        {2147483648.0, 2147483648},
        {1099511627775.5, FAR_OFF_IMAGE},
        {1099511627776.5, FAR_OFF_IMAGE},
        {-1099511627777.0, -FAR_OFF_IMAGE},
        {1e300, FAR_OFF_IMAGE},
        {-1e300, -FAR_OFF_IMAGE},
        {INFINITE, FAR_OFF_IMAGE},
        {-INFINITE, -FAR_OFF_IMAGE},
    };
    for (const RoundingCase& c : cases) {
        std::int64_t rounded = 12345;
        EXPECT_TRUE(round_coordinate(c.value, rounded)) << c.value;
        EXPECT_EQ(rounded, c.rounded) << c.value;
    }
    std::int64_t rounded = 0;
    EXPECT_FALSE(round_coordinate(NOT_A_NUMBER, rounded));
    EXPECT_FALSE(round_coordinate(-NOT_A_NUMBER, rounded));
}

struct PositionCase {
    double x;
    double y;
    std::optional<std::int64_t> left;  // where the source lands; empty when nothing is drawn
    std::optional<std::int64_t> top;
};

// A 3 × 2 source onto a 7 × 5 target, which has padding at the end of each row.
// A one-pixel source put on a one-pixel target: the target's pixel afterwards.
std::uint32_t put_pixel(std::uint32_t target_pixel, std::uint32_t source_pixel, BlitMode mode) {
    const ImagePtr target(allocate_image(1, 1));
    const ImagePtr source(allocate_image(1, 1));
    image_row(source.get(), 0)[0] = source_pixel;
    image_row(target.get(), 0)[0] = target_pixel;
    EXPECT_TRUE(put_image(target.get(), 0, 0, source.get(), mode));
    return image_row(target.get(), 0)[0];
}

TEST(PutImage, ClipsOnEverySideAtEveryPosition) {
    const std::optional<std::int64_t> none;
    const PositionCase cases[] = {
        {0, 0, 0, 0},
        {2, 1, 2, 1},
        {4, 3, 4, 3},            // flush with the right and bottom edges
        {5, 4, 5, 4},            // bottom-right corner, partly outside
        {-1, -1, -1, -1},        // top-left corner
        {6, -1, 6, -1},          // top-right corner, one column
        {-2, 4, -2, 4},          // bottom-left corner, one pixel
        {-2, 2, -2, 2},          // one column on the left
        {7, 0, 7, 0},            // just past each edge: nothing
        {-3, 0, -3, 0},
        {0, 5, 0, 5},
        {0, -2, 0, -2},
        {0.5, 0, 1, 0},
        {-0.5, 0, -1, 0},
        {1.5, 1.5, 2, 2},
        {-1.5, 2.5, -2, 3},
        {0.49999999999999994, -0.49999999999999994, 0, 0},
        {4.5, 3.5, 5, 4},
        {NOT_A_NUMBER, 0, none, none},
        {0, NOT_A_NUMBER, none, none},
        {INFINITE, 0, none, none},
        {-INFINITE, 0, none, none},
        {0, INFINITE, none, none},
        {0, -INFINITE, none, none},
        {1e300, 1, none, none},
        {-1e300, 1, none, none},
        {1, 1e300, none, none},
        {1, -1e300, none, none},
        {2147483648.0, 0, none, none},
        {-2147483648.0, 0, none, none},
        {0, 2147483648.0, none, none},
        {4294967297.0, 4294967297.0, none, none},  // 2^32 + 1 must not wrap round to 1
        {-4294967295.0, 0, none, none},
    };
    for (const BlitMode mode : {BlitMode::copy, BlitMode::alpha}) {
        for (const PositionCase& c : cases) {
            const ImagePtr target = patterned_image(7, 5, 1);
            const ImagePtr source = patterned_image(3, 2, 2);
            const auto expected = reference_put(target.get(), source.get(), c.left, c.top, mode);
            EXPECT_TRUE(put_image(target.get(), c.x, c.y, source.get(), mode));
            EXPECT_EQ(pixel_block(target.get()), expected)
                << "at (" << c.x << ", " << c.y << ") in " << (mode == BlitMode::copy ? "copy" : "alpha") << " mode";
        }
    }
}

// Sources of odd widths reach every tail of the vector kernels and land at every alignment.
TEST(PutImage, OddWidthsAtManyColumns) {
    for (const int width : {1, 3, 5, 17}) {
        for (const std::int64_t left : {-16, -1, 0, 1, 2, 3, 5, 23, 30, 39}) {
            for (const BlitMode mode : {BlitMode::copy, BlitMode::alpha}) {
                const ImagePtr target = patterned_image(40, 6, 3);
                const ImagePtr source = patterned_image(width, 3, 4);
                const auto expected = reference_put(target.get(), source.get(), left, 2, mode);
                EXPECT_TRUE(put_image(target.get(), static_cast<double>(left), 2, source.get(), mode));
                EXPECT_EQ(pixel_block(target.get()), expected) << "width " << width << " at " << left;
            }
        }
    }
}

struct BlendCase {
    std::uint32_t alpha;
    std::uint32_t source;
    std::uint32_t target;
    std::uint32_t blended;
};

TEST(PutImage, AlphaModeCornerValuesKeepTargetAlpha) {
    const BlendCase cases[] = {
        {0, 255, 0, 0},       {0, 0, 255, 255},     {0, 77, 200, 200},    {255, 255, 0, 254},
        {255, 0, 255, 0},     {255, 255, 254, 254}, {255, 0, 1, 0},       {255, 255, 255, 255},
        {255, 0, 0, 0},       {128, 255, 0, 127},   {128, 0, 255, 127},   {128, 200, 100, 150},
        {128, 100, 200, 150}, {128, 1, 0, 0},       {128, 0, 1, 0},       {1, 255, 0, 0},
        {1, 0, 255, 254},
    };
    for (const BlendCase& c : cases) {
        // Each colour byte of a pixel gets its own value, so a channel blended in the wrong lane shows.
        const std::uint32_t spread = 0x00010101;
        EXPECT_EQ(put_pixel(0x5A000000 | c.target * spread, c.alpha << 24 | c.source * spread, BlitMode::alpha),
                  0x5A000000 | c.blended * spread)
            << "a=" << c.alpha << " s=" << c.source << " d=" << c.target;
    }
    // Distinct channels in one pixel: red and blue must not trade places.
    EXPECT_EQ(put_pixel(0x00000000, 0xFFFF0080, BlitMode::alpha), 0x00FE007Fu);
}

TEST(PutImage, CopyModeCopiesAlphaToo) {
    EXPECT_EQ(put_pixel(0xFFFFFFFF, 0x00123456, BlitMode::copy), 0x00123456u);
    EXPECT_EQ(put_pixel(0x00000000, 0x7F654321, BlitMode::copy), 0x7F654321u);
}

TEST(PutImage, OntoItselfActsAsFromACopy) {
    const std::int64_t offsets[][2] = {{1, 0}, {-1, 0}, {300, 0}, {-300, 0}, {0, 1}, {0, -1}, {5, 2}, {-7, -3}, {0, 0}};
    for (const BlitMode mode : {BlitMode::copy, BlitMode::alpha}) {
        for (const auto& offset : offsets) {
            const ImagePtr image = patterned_image(600, 5, 6);
            const ImagePtr copy = patterned_image(600, 5, 6);
            const auto expected = reference_put(image.get(), copy.get(), offset[0], offset[1], mode);
            EXPECT_TRUE(put_image(image.get(), static_cast<double>(offset[0]), static_cast<double>(offset[1]), image.get(), mode));
            EXPECT_EQ(pixel_block(image.get()), expected) << offset[0] << ", " << offset[1];
        }
    }
}

TEST(PutImage, BadArgumentsGiveFalseAndDrawNothing) {
    const ImagePtr target = patterned_image(5, 4, 7);
    const ImagePtr source = patterned_image(3, 3, 8);
    const auto untouched = pixel_block(target.get());

    EXPECT_FALSE(put_image(target.get(), 0, 0, nullptr, BlitMode::copy));
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), static_cast<BlitMode>(2)));
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), static_cast<BlitMode>(-1)));
    // A bad mode is refused even where nothing would be drawn.
    EXPECT_FALSE(put_image(target.get(), NOT_A_NUMBER, 0, source.get(), static_cast<BlitMode>(2)));

    source->type_tag = 0;
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), BlitMode::alpha));
    source->type_tag = IMAGE_TYPE_TAG;
    source->pitch += 16;
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), BlitMode::copy));
    source->pitch -= 16;
    EXPECT_EQ(pixel_block(target.get()), untouched);

    target->type_tag = 0;
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), BlitMode::copy));
    target->type_tag = IMAGE_TYPE_TAG;
    target->bytes_per_pixel = 3;
    EXPECT_FALSE(put_image(target.get(), 0, 0, source.get(), BlitMode::alpha));
    target->bytes_per_pixel = 4;
    EXPECT_EQ(pixel_block(target.get()), untouched);

    // No screen is open in this program, so the screen target is refused too.
    EXPECT_FALSE(put_image(nullptr, 0, 0, source.get(), BlitMode::copy));
}

}  // namespace

namespace {

// Large puts are shared out in bands of rows between threads; every band must land exactly once,
// whatever the clipping and however many threads share the work.
TEST(PutImage, LargePutsSharedAcrossThreadsEqualThePlainResult) {
    const ImagePtr source = patterned_image(1024, 1024, 7);
    const struct {
        double x, y;
    } positions[] = {{0, 0}, {-3, -5}, {-224, -424}, {17, 33}, {-1000, 0}, {0, -1020}};
    for (BlitMode mode : {BlitMode::copy, BlitMode::alpha}) {
        for (const auto& position : positions) {
            const ImagePtr target = patterned_image(801, 603, 11);
            const std::vector<std::uint32_t> expected = reference_put(
                target.get(), source.get(), static_cast<std::int64_t>(position.x), static_cast<std::int64_t>(position.y), mode);
            ASSERT_TRUE(put_image(target.get(), position.x, position.y, source.get(), mode));
            EXPECT_EQ(pixel_block(target.get()), expected) << position.x << ", " << position.y;
        }
    }
}

// put_image's alpha mode with each kernel this processor runs, chosen through the test hook that
// benchmarks use to give the desktop the page's vector width: the reference's pixels every time.
TEST(PutImage, AlphaPutsWithEveryKernelEqualTheReference) {
    const ImagePtr source = patterned_image(300, 200, 5);
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        ASSERT_TRUE(set_blend_kernel(kernel.name));
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-37, 11}, std::pair{513, 420}}) {
            const ImagePtr target = patterned_image(801, 603, 9);
            const std::vector<std::uint32_t> expected = reference_put(target.get(), source.get(), x, y, BlitMode::alpha);
            ASSERT_TRUE(put_image(target.get(), x, y, source.get(), BlitMode::alpha));
            EXPECT_EQ(pixel_block(target.get()), expected) << kernel.name << " at (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(set_blend_kernel(""));
    EXPECT_FALSE(set_blend_kernel("mmx"));
}

// A source noted transparent outside a span of each row is put by reading those spans alone:
// the same pixels as the reference, at places that clip the spans on every side, in both modes.
// A pixel written through image_row afterwards, outside its row's span, is put too: the write
// forgot the note. Spans that do not fit the image are refused.
TEST(PutImage, SourcesNotedTransparentOutsideSpansPutTheSamePixels) {
    constexpr int SIDE = 64;
    const ImagePtr source = patterned_image(SIDE, SIDE, 21);
    std::vector<RowSpan> spans(SIDE);
    for (int row = 0; row < SIDE; ++row) {
        // Rows of every shape: empty, one pixel, the whole row, spans near either edge.
        const int first = row % 4 == 0 ? row / 2 : row % 7;
        const int end = row % 9 == 0 ? first : std::min(SIDE, first + 1 + (row * 13) % SIDE);
        spans[static_cast<std::size_t>(row)] = RowSpan{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(end)};
        std::uint32_t* pixels = image_row(source.get(), row);
        for (int column = 0; column < SIDE; ++column) {
            if (column < first || column >= end) pixels[column] &= 0x00FFFFFF;
        }
    }
    ASSERT_TRUE(note_transparent_outside(source.get(), spans.data()));
    ASSERT_NE(transparent_outside(source.get()), nullptr);
    for (BlitMode mode : {BlitMode::alpha, BlitMode::copy}) {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-17, 5}, std::pair{30, -9}, std::pair{45, 40}, std::pair{-3, -60}}) {
            const ImagePtr target = patterned_image(80, 70, 3);
            const std::vector<std::uint32_t> expected = reference_put(target.get(), source.get(), x, y, mode);
            ASSERT_TRUE(put_image(target.get(), x, y, source.get(), mode));
            EXPECT_EQ(pixel_block(target.get()), expected) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_NE(transparent_outside(source.get()), nullptr) << "a put reads its source and keeps the note";

    image_row(source.get(), 0)[SIDE - 1] = 0xFF00FF00;  // outside row 0's span
    EXPECT_EQ(transparent_outside(source.get()), nullptr) << "a write forgets the note";
    const ImagePtr target = patterned_image(80, 70, 3);
    const std::vector<std::uint32_t> expected = reference_put(target.get(), source.get(), 0, 0, BlitMode::alpha);
    ASSERT_TRUE(put_image(target.get(), 0, 0, source.get(), BlitMode::alpha));
    EXPECT_EQ(pixel_block(target.get()), expected);

    spans[5] = RowSpan{10, SIDE + 1};
    EXPECT_FALSE(note_transparent_outside(source.get(), spans.data()));
    spans[5] = RowSpan{10, 9};
    EXPECT_FALSE(note_transparent_outside(source.get(), spans.data()));
    EXPECT_FALSE(note_transparent_outside(nullptr, spans.data()));
    EXPECT_EQ(transparent_outside(source.get()), nullptr);
}

// Spans written straight into the image's own store: the store holds the spans noted before,
// taking it forgets the note, and once noted again a put reads the new spans, clamped to the image
// where an entry reaches past it.
TEST(PutImage, SpansFilledInTheImagesOwnStorePutTheSamePixels) {
    constexpr int SIDE = 48;
    const ImagePtr source = patterned_image(SIDE, SIDE, 5);
    EXPECT_FALSE(note_filled_spans(source.get())) << "no store taken yet";
    std::vector<RowSpan> spans(SIDE, RowSpan{0, SIDE});
    spans[3] = RowSpan{2, 7};
    ASSERT_TRUE(note_transparent_outside(source.get(), spans.data()));

    RowSpan* const store = span_store_to_fill(source.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(store) % 64, 0u);
    EXPECT_EQ(store[3].first, 2);
    EXPECT_EQ(store[3].end, 7);
    EXPECT_EQ(transparent_outside(source.get()), nullptr) << "taking the store forgets the note";

    for (int row = 0; row < SIDE; ++row) {
        const int first = row % 5;
        const int end = row % 6 == 0 ? first : SIDE - row / 3;
        store[row] = RowSpan{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(end)};
        std::uint32_t* pixels = image_row(source.get(), row);
        for (int column = 0; column < SIDE; ++column) {
            if (column < first || column >= end) pixels[column] &= 0x00FFFFFF;
        }
    }
    store[SIDE - 1] = RowSpan{0, 0xFFFF};  // past the width: clamped by the put
    ASSERT_TRUE(note_filled_spans(source.get()));
    EXPECT_EQ(transparent_outside(source.get()), store);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-11, 7}, std::pair{20, -30}}) {
        const ImagePtr target = patterned_image(60, 50, 8);
        const std::vector<std::uint32_t> expected = reference_put(target.get(), source.get(), x, y, BlitMode::alpha);
        ASSERT_TRUE(put_image(target.get(), x, y, source.get(), BlitMode::alpha));
        EXPECT_EQ(pixel_block(target.get()), expected) << "at (" << x << ", " << y << ")";
    }
    EXPECT_EQ(span_store_to_fill(nullptr), nullptr);
    EXPECT_FALSE(note_filled_spans(nullptr));
}

}  // namespace
