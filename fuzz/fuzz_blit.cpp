// Puts fuzzer-chosen images at fuzzer-chosen positions and draws fuzzer-chosen text on images
// that sit between guard words, then checks every word, guards and headers included, against a
// pixel-by-pixel reference. Also runs every blend kernel this processor has on one span.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/drawing/blend.h"
#include "platform/font.h"
#include "platform/text/font_glyphs.h"
#include "platform/image.h"
#include "testing/reference_blend.h"

namespace {

// Sixteen words are 64 bytes, so a stray write up to that far before the header or past the last
// row still lands inside the vector, where the comparison finds it.
constexpr std::size_t GUARD_WORDS = 16;
constexpr std::size_t HEADER_WORDS = sizeof(Image) / 4;
constexpr std::uint32_t GUARD_PATTERN = 0xDEADBEEF;

// Reads the input front to back. Past the end byte() gives 0, so an input of any length, even an
// empty one, yields a full set of choices.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    double raw_double() {
        std::uint64_t bits = 0;
        // The first byte becomes the most significant: 3F F0 and six zero bytes give 1.0.
        for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Half the time any bit pattern at all (NaN, infinities, huge values); otherwise a position
    // near the image in halves, so that rounding and clipping get exercised often.
    double coordinate() {
        if (byte() & 1) return raw_double();
        // Covers -64 to 63.5 in steps of a half: the byte 0xFD is -3 and gives -1.5.
        return static_cast<std::int8_t>(byte()) * 0.5;
    }
    // Input bytes while they last, then a generator seeded from the last of them.
    std::uint32_t word() {
        // One to three leftover bytes are not used here; the generator then goes on from the last
        // whole word, or from 1 if there was none.
        if (at_ + 4 <= size_) {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) value = value << 8 | data_[at_++];
            state_ = value;
            return value;
        }
        state_ = state_ * 1664525u + 1013904223u;
        // The lowest bit of state_ merely alternates, since multiplier and increment are both odd,
        // so higher bits are folded into the low ones.
        return state_ ^ (state_ >> 15);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint32_t state_ = 1;
};

[[noreturn]] void fail(const char* what, std::size_t word) {
    std::fprintf(stderr, "fuzz_blit: %s (word %zu)\n", what, word);
    std::abort();
}

// An image laid out as allocate_image lays it out, between guard words of its own.
struct GuardedImage {
    std::vector<std::uint32_t> words;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // words per row

    // Rounds a row up to a multiple of 16 bytes: a width of 5 is 20 bytes, (20 + 15) / 16 = 2
    // blocks, so 8 words.
    GuardedImage(int w, int h) : width(w), height(h), stride((static_cast<std::size_t>(w) * 4 + 15) / 16 * 4) {
        // The padding at the end of each row keeps the pattern too, because fill() stops at width;
        // a write into it therefore shows up like one into the guards.
        words.assign(GUARD_WORDS + HEADER_WORDS + stride * static_cast<std::size_t>(h) + GUARD_WORDS, GUARD_PATTERN);
        Image header{};
        header.type_tag = IMAGE_TYPE_TAG;
        header.bytes_per_pixel = 4;
        header.width = static_cast<std::uint32_t>(w);
        header.height = static_cast<std::uint32_t>(h);
        header.pitch = static_cast<std::uint32_t>(stride * 4);
        std::memcpy(words.data() + GUARD_WORDS, &header, sizeof header);
    }
    // Points into the vector, which owns the memory: it must not be freed, and it goes stale if
    // the vector reallocates.
    Image* image() { return reinterpret_cast<Image*>(words.data() + GUARD_WORDS); }
    std::size_t index(std::int64_t x, std::int64_t y) const {
        return GUARD_WORDS + HEADER_WORDS + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    }
    // Pixels from the input; `alpha_style` makes whole images transparent or opaque, or
    // transparent in patches, so the kernels' skipping is reached.
    void fill(Input& input, std::uint8_t alpha_style) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Drawn before the style is looked at, so every style uses up the same amount of
                // input.
                std::uint32_t pixel = input.word();
                switch (alpha_style % 4) {
                case 1: pixel &= 0x00FFFFFF; break;
                case 2: pixel |= 0xFF000000; break;
                // Keeps the alpha of one run of eight pixels in three, shifted from row to row:
                // columns 0 to 7 in row 0, 16 to 23 in row 1.
                case 3: if ((x / 8 + y) % 3 != 0) pixel &= 0x00FFFFFF; break;
                default: break;
                }
                words[index(x, y)] = pixel;
            }
        }
    }
};

// Nearest integer, halves away from zero, clamped to ±2^40; nothing for NaN.
std::optional<std::int64_t> reference_round(double value) {
    if (std::isnan(value)) return std::nullopt;
    // Images here are at most 70 by 40, so a position clamped to 2^40 is still wholly outside,
    // while the cast to an integer stays defined for infinities and huge values.
    constexpr double far_off = 1099511627776.0;
    if (value >= far_off) return static_cast<std::int64_t>(far_off);
    if (value <= -far_off) return -static_cast<std::int64_t>(far_off);
    const double whole = std::trunc(value);
    const double fraction = value - whole;  // exact for every double
    auto rounded = static_cast<std::int64_t>(whole);
    // 2.5 leaves 0.5 and becomes 3, -2.5 becomes -3. The largest double below 0.5 stays 0, whereas
    // adding 0.5 and truncating would make it 1.
    if (fraction >= 0.5) ++rounded;
    if (fraction <= -0.5) --rounded;
    return rounded;
}

void expect_same(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, const char* what) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) fail(what, i);
    }
}

// Everything chosen before any pixel is read, so that the choices keep their place in the input
// whatever the image sizes.
struct Choices {
    int width, height;
    std::uint8_t target_style, order;
    int source_width, source_height;
    std::uint8_t flags, mode_byte, source_style;
    double put_x, put_y;
    double text_x, text_y;
    std::size_t text_length;
    // Not terminated, and bytes from text_length on are left unset, so it must be read with its
    // length, which can be all 16.
    char text[16];
    std::uint8_t span_start, span_length;

    // The order of these reads is the input format: moving one gives saved inputs another meaning.
    explicit Choices(Input& input) {
        // At least 1, which check_kernels relies on when it divides by the width.
        width = 1 + input.byte() % 70;
        height = 1 + input.byte() % 40;
        target_style = input.byte();
        order = input.byte();
        source_width = 1 + input.byte() % 70;
        source_height = 1 + input.byte() % 40;
        flags = input.byte();
        mode_byte = input.byte();
        source_style = input.byte();
        put_x = input.coordinate();
        put_y = input.coordinate();
        text_x = input.coordinate();
        text_y = input.coordinate();
        text_length = input.byte() % (sizeof text + 1);
        for (std::size_t i = 0; i < text_length; ++i) text[i] = static_cast<char>(input.byte());
        span_start = input.byte();
        span_length = input.byte();
    }
};

void check_put(const Choices& c, GuardedImage& target, GuardedImage& own_source) {
    const bool onto_itself = (c.flags & 3) == 0;
    GuardedImage& source = onto_itself ? target : own_source;
    // Only a separate source gets a wrong tag; on the target it would spoil the header that
    // check_text may still draw through.
    const bool bad_source = !onto_itself && (c.flags & 0x1C) == 0x1C;
    if (bad_source) source.image()->type_tag = c.flags;
    // A byte such as 7 or 0xFF (-1) goes through raw to try undefined modes; others reduce to 0 or
    // 1, as 6 does to 0.
    const auto mode = static_cast<BlitMode>(c.mode_byte % 4 == 3 ? static_cast<std::int8_t>(c.mode_byte) : c.mode_byte % 2);
    const bool bad_mode = mode != BlitMode::copy && mode != BlitMode::alpha;

    // Copied before the call, so when an image is put onto itself the reference reads the pixels
    // as they were, not ones already overwritten.
    const std::vector<std::uint32_t> from = source.words;
    std::vector<std::uint32_t> want = target.words;
    const std::optional<std::int64_t> left = reference_round(c.put_x);
    const std::optional<std::int64_t> top = reference_round(c.put_y);
    if (!bad_source && !bad_mode && left && top) {
        for (std::int64_t ty = 0; ty < target.height; ++ty) {
            for (std::int64_t tx = 0; tx < target.width; ++tx) {
                const std::int64_t sx = tx - *left;
                const std::int64_t sy = ty - *top;
                if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) continue;
                const std::uint32_t s = from[source.index(sx, sy)];
                std::uint32_t& d = want[target.index(tx, ty)];
                d = mode == BlitMode::copy ? s : reference_blend(d, s);
            }
        }
    }
    const bool drawn = put_image(target.image(), c.put_x, c.put_y, source.image(), mode);
    // A NaN position or one off the target draws nothing yet must still return true.
    if (drawn != (!bad_source && !bad_mode)) fail("put_image gave the wrong result", 0);
    expect_same(target.words, want, "put_image wrote a wrong word");
    if (!onto_itself) expect_same(source.words, from, "put_image changed its source");
}

void check_text(const Choices& c, GuardedImage& target) {
    std::vector<std::uint32_t> want = target.words;
    const std::optional<std::int64_t> left = reference_round(c.text_x);
    const std::optional<std::int64_t> top = reference_round(c.text_y);
    const auto cells = static_cast<std::int64_t>(c.text_length);
    if (left && top) {
        for (std::int64_t ty = 0; ty < target.height; ++ty) {
            for (std::int64_t tx = 0; tx < target.width; ++tx) {
                const std::int64_t cx = tx - *left;
                const std::int64_t cy = ty - *top;
                // The sign is tested first because -1 / GLYPH_SIZE truncates to 0 and would pass
                // for the first cell.
                if (cx < 0 || cy < 0 || cy >= GLYPH_SIZE || cx / GLYPH_SIZE >= cells) continue;
                // Where char is signed, a byte of 0x80 or more would otherwise index before the
                // table.
                const auto glyph = static_cast<unsigned char>(c.text[cx / GLYPH_SIZE]);
                if ((FONT_GLYPHS[glyph][cy] & (0x80 >> (cx % GLYPH_SIZE))) != 0) want[target.index(tx, ty)] = TEXT_COLOUR;
            }
        }
    }
    if (!draw_text(target.image(), c.text_x, c.text_y, literal_text(c.text, c.text_length))) fail("draw_text gave false", 0);
    expect_same(target.words, want, "draw_text wrote a wrong word");
}

// Every kernel on one span of the target's first row, at a chosen start and length, from a
// source span between guard words.
void check_kernels(const Choices& c, Input& input, GuardedImage& target) {
    const auto start = static_cast<std::size_t>(c.span_start % target.width);
    // Keeps the span inside the row: width 10 and start 3 allow 0 to 7 pixels.
    const std::size_t count = c.span_length % (static_cast<std::size_t>(target.width) - start + 1);
    std::vector<std::uint32_t> src(GUARD_WORDS + count + GUARD_WORDS, GUARD_PATTERN);
    for (std::size_t i = 0; i < count; ++i) src[GUARD_WORDS + i] = input.word();
    if (c.source_style & 4) {
        for (std::size_t i = 0; i < count; ++i) src[GUARD_WORDS + i] &= 0x00FFFFFF;
        // One pixel of alpha 1 in an otherwise transparent span catches a kernel that skips a
        // whole vector too eagerly.
        if (count > 0) src[GUARD_WORDS + c.span_length % count] |= 0x01000000;
    }
    std::vector<std::uint32_t> want = target.words;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t& d = want[target.index(static_cast<std::int64_t>(start + i), 0)];
        d = reference_blend(d, src[GUARD_WORDS + i]);
    }
    const std::vector<std::uint32_t> before = target.words;
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        // Each kernel starts from the same pixels; the last one's result stays in the target for
        // the checks that follow.
        target.words = before;
        kernel.blend_row(&target.words[target.index(static_cast<std::int64_t>(start), 0)], src.data() + GUARD_WORDS, count);
        expect_same(target.words, want, kernel.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const Choices choices(input);
    GuardedImage target(choices.width, choices.height);
    GuardedImage source(choices.source_width, choices.source_height);
    target.fill(input, choices.target_style);
    source.fill(input, choices.source_style);
    check_kernels(choices, input, target);
    // Both orders are tried because the second check draws on what the first left, so an image put
    // onto itself may already carry text.
    if (choices.order & 1) {
        check_text(choices, target);
        check_put(choices, target, source);
    } else {
        check_put(choices, target, source);
        check_text(choices, target);
    }
    return 0;
}
