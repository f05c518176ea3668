/*
 * Checks BMP decoding into an image, from bytes in memory and from files on disk. A test invents a
 * picture with make_picture, has build_bmp turn its fields into file bytes, snapshots the image's
 * block, decodes, then compares the whole block, header and row padding included, with the
 * snapshot overlaid by expected_block. The snapshot must be taken before decoding and after any
 * deliberate change to the image's header. Damaged files carry an expected code, reason and number
 * of complete rows, and files from ImageMagick and from the regression folder exercise input that
 * build_bmp did not make.
 */
#include "platform/bmp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/image.h"
#include "testing/bmp_builder.h"
#include "testing/image_bytes.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using ImagePtr = OwnedImage;

// A null image is reported here, but EXPECT_NE does not end the test, so the caller still receives
// the null and carries on with it.
ImagePtr make_image(int width, int height) {
    ImagePtr image(allocate_image(width, height));
    EXPECT_NE(image, nullptr);
    return image;
}

// Copies the four bytes out because a byte position in the vector need not be aligned for a 32-bit
// read. The caller must keep at + 4 within the block; nothing here checks it.
std::uint32_t word_at(const std::vector<std::uint8_t>& block, std::size_t at) {
    std::uint32_t word;
    std::memcpy(&word, block.data() + at, sizeof word);
    return word;
}

// Reports the first difference between the image's block and `want`.
void expect_block(const Image* image, const std::vector<std::uint8_t>& want) {
    // A fresh copy of the block, so its size can be compared before any byte of it is read against
    // `want`.
    const std::vector<std::uint8_t> got = block_of(image);
    // The sizes come first because the memcmp and the loop below index both blocks by the same
    // positions. A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof(Image)), 0) << "image header changed";
    // Walks whole 32-bit words, padding at the row ends included, so a write past the image's
    // width shows up as well as a wrong pixel.
    for (std::size_t at = sizeof(Image); at < got.size(); at += 4) {
        if (word_at(got, at) == word_at(want, at)) continue;
        // Position counted from the first pixel word. With a pitch of 16, offset 20 is word 20 %
        // 16 / 4 = 1 of row 20 / 16 = 1.
        const std::size_t offset = at - sizeof(Image);
        ADD_FAILURE() << "pixel word " << offset % image->pitch / 4 << " of row " << offset / image->pitch
                      << " is 0x" << std::hex << word_at(got, at) << ", expected 0x" << word_at(want, at);
        // One wrong row can make hundreds of words differ, so the report stops at the first.
        return;
    }
}

// Distinct colours whose reserved byte is set, so reading it into the alpha shows.
std::vector<std::uint32_t> make_palette(std::uint32_t entries) {
    // The multipliers are odd, so each channel takes 256 different values before it repeats. Entry
    // 0 is 0x5A000703 and entry 1 is 0x5A3B9C20; entry 256, present in the 257-colour tables,
    // equals entry 0 again.
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < entries; ++i)
        palette.push_back(0x5A000000 | (i * 0x3B & 0xFF) << 16 | ((i * 0x95 + 7) & 0xFF) << 8 | ((i * 0x1D + 3) & 0xFF));
    return palette;
}

// The value stored for pixel (x, y) of a test picture, y counted from its top row.
std::uint32_t stored_value(int bits, int x, int y) {
    // Unsigned copies make the large products below wrap modulo 2^32, where signed ones would
    // overflow.
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    switch (bits) {
    // A chequerboard: neighbours across and down differ, so a shift by one pixel or one row is
    // seen. Pixel (0, 0) is 1.
    case 1: return (ux + uy + 1) & 1;
    // Row 0 runs 1, 6, 11, 0, 5, and row 1 starts at 14. The two nibbles of a byte therefore
    // differ, which exposes swapped halves.
    case 4: return (ux * 5 + uy * 13 + 1) & 15;
    // Row 0 starts 1, 38, 75 and row 1 starts at 102. With a short colour table most of these
    // indices lie past its end.
    case 8: return (ux * 37 + uy * 101 + 1) & 255;
    // Masked to 24 bits so that the caller can put the opaque alpha 0xFF in the top byte. Pixel
    // (0, 0) is 0x123456.
    case 24: return (ux * 0x9E3779B1u ^ uy * 0x85EBCA77u ^ 0x123456) & 0xFFFFFF;
    default: return ux * 0x9E3779B1u ^ uy * 0x85EBCA77u;  // (0, 0) is 0: alpha 0 too
    }
}

// A test picture as a file, and the pixels it should become, top row first.
struct Picture {
    // What build_bmp needs to produce the file, the packed rows included. Tests may change these
    // fields afterwards, but `pixels` does not follow such a change.
    BmpFields fields;
    // Indexed [y][x], each value as the image stores it: alpha in the top byte, then red, green
    // and blue.
    std::vector<std::vector<std::uint32_t>> pixels;
    // Tells expected_block which row of the file holds row y, which matters as soon as only part
    // of the file's rows are expected.
    bool top_down = false;
};

// A channel's value from a 32-bit bit-field pixel, mask by mask; without an alpha mask alpha is
// what the colour masks leave.
std::uint32_t through_masks(std::uint32_t word, const std::vector<std::uint32_t>& masks) {
    // An absent mask must be handled apart: countr_zero(0) is 32, and shifting a 32-bit value by
    // 32 is undefined. Otherwise the masked bits are moved down to bit 0, so 0x11223344 with mask
    // 0x00FF0000 gives 0x22.
    const auto field = [word](std::uint32_t mask) { return mask == 0 ? 0 : (word & mask) >> std::countr_zero(mask); };
    // The list needs at least three masks. A missing fourth and a fourth of 0 mean the same:
    // colour masks 0x0000FF00, 0x00FF0000 and 0xFF000000 leave 0x000000FF for alpha.
    const std::uint32_t alpha_mask = masks.size() > 3 && masks[3] != 0 ? masks[3] : ~(masks[0] | masks[1] | masks[2]);
    // With those three masks the word 0x11223344 becomes 0x44332211: alpha from the low byte, then
    // red 0x33, green 0x22 and blue 0x11.
    return field(alpha_mask) << 24 | field(masks[0]) << 16 | field(masks[1]) << 8 | field(masks[2]);
}

// `masks` (red, green, blue and maybe alpha) make a 32-bit picture one with bit fields.
Picture make_picture(int bits, int width, int height, std::uint32_t header_size = 40, std::uint32_t colours_used = 0,
                     const std::vector<std::uint32_t>& masks = {}) {
    // Builds the file's side and the expected side from the same stored values in one pass. The
    // expected pixels are worked out here without calling the decoder, so the two can disagree.
    Picture picture;
    if (!masks.empty()) {
        // Compression 3 announces bit fields. Without masks the field keeps its default, and a
        // 32-bit value is expected in the image unchanged.
        picture.fields.compression = 3;
        picture.fields.masks = masks;
    }
    // The sign of the height carries only the row order. INT_MIN cannot be negated, so the test
    // case for that height sets the header field directly and does not come through here.
    const int rows = height < 0 ? -height : height;
    picture.top_down = height < 0;
    picture.fields.header_size = header_size;
    picture.fields.width = width;
    picture.fields.height = height;
    picture.fields.bits = static_cast<std::uint16_t>(bits);
    picture.fields.colours_used = colours_used;
    const bool indexed = bits <= 8;
    // A given count wins at any depth, which is how 24-bit and 32-bit files get a colour table the
    // decoder must skip. A count of 0 means the full table for indexed depths, so 16 entries at 4
    // bits, and none otherwise.
    const std::uint32_t entries = colours_used != 0 ? colours_used : indexed ? 1u << bits : 0;
    picture.fields.palette = make_palette(entries);

    // Sized up front because a bottom-up picture fills it from the last element to the first.
    std::vector<std::vector<std::uint32_t>> file_rows(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // `stored` holds the raw values for the file and `shown` the pixels the image should end
        // up with; they are kept apart because an index or a masked word differs from the pixel it
        // yields.
        std::vector<std::uint32_t> stored;
        std::vector<std::uint32_t> shown;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = stored_value(bits, x, y);
            stored.push_back(value);
            // An index past the table is expected as opaque black. With six colours at 4 bits, row
            // 0 stores 1, 6, 11, 0, 5, so its second and third pixels are black and the others
            // come from the palette. The palette's reserved byte is masked off and replaced by
            // alpha 0xFF.
            if (indexed)
                shown.push_back(value < entries ? 0xFF000000 | (picture.fields.palette[value] & 0xFFFFFF) : 0xFF000000);
            else
                shown.push_back(bits == 24 ? 0xFF000000 | value : masks.empty() ? value : through_masks(value, masks));
        }
        // The file's first row is the bottom one unless the picture is top-down. With three rows
        // bottom-up, y = 0 is stored last, at index 2, while `pixels` below keeps y = 0 first.
        file_rows[static_cast<std::size_t>(picture.top_down ? y : rows - 1 - y)] = stored;
        picture.pixels.push_back(shown);
    }
    // Packing works on rows already in file order, so the bytes need no further reordering for
    // either direction.
    picture.fields.pixels = pack_rows(bits, file_rows);
    return picture;
}

// `before` with the picture's overlap written, only for the first `file_rows` rows in file order.
std::vector<std::uint8_t> expected_block(const Image* image, std::vector<std::uint8_t> before, const Picture& picture,
                                         std::size_t file_rows) {
    // `before` is taken by value, so the caller's snapshot stays as it was and this copy becomes
    // the result.
    const std::size_t rows = picture.pixels.size();
    // Rows below the image's bottom edge are dropped, just as the inner loop drops columns past
    // its right edge.
    for (std::size_t y = 0; y < rows && y < image->height; ++y) {
        // Undoes the row order chosen in make_picture, to find how far into the file row y lies.
        const std::size_t file_row = picture.top_down ? y : rows - 1 - y;
        // Skips the row but goes on, since in a bottom-up file the missing rows are the upper
        // ones. With three rows and one complete, y = 0 and y = 1 map to file rows 2 and 1 and are
        // skipped, and y = 2 maps to row 0 and is written.
        if (file_row >= file_rows) continue;
        for (std::size_t x = 0; x < picture.pixels[y].size() && x < image->width; ++x) {
            const std::uint32_t pixel = picture.pixels[y][x];
            // Rows are a pitch apart, not width * 4. An image two pixels wide has a pitch of 16,
            // so pixel (1, 1) lies 20 bytes after the header.
            std::memcpy(before.data() + sizeof(Image) + y * image->pitch + x * 4, &pixel, sizeof pixel);
        }
    }
    return before;
}

// One well-formed file and the size of the image it is decoded into. The two sizes are separate so
// that the picture can be smaller or larger than the image in either direction.
struct GoodCase {
    const char* name;
    int bits;
    int width;
    int height;  // negative: top-down rows
    std::uint32_t header_size;
    // 0 stands for the full table at 1, 4 and 8 bits and for no table at 24 and 32 bits.
    std::uint32_t colours_used;
    int image_width;
    int image_height;
    // The empty default lets rows without bit fields leave this out.
    std::vector<std::uint32_t> masks = {};  // bit fields: red, green, blue and maybe alpha
};

// The masks most writers use, and that image editors write for pictures with alpha.
const std::vector<std::uint32_t> STANDARD_MASKS = {0x00FF0000, 0x0000FF00, 0x000000FF};
// Differs from the three masks above by naming the top byte, which is the byte left over when no
// alpha mask is given, so both lists must produce the same pixels.
const std::vector<std::uint32_t> STANDARD_ALPHA_MASKS = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// The rows copy the two mask lists above, which therefore have to be defined earlier: variables in
// one source file are initialised in the order they appear. The odd widths force padding: 33
// pixels at 1 bit take 5 bytes, padded to 8.
const GoodCase GOOD_CASES[] = {
    {"1 bit, width 1", 1, 1, 2, 40, 0, 1, 2},
    {"1 bit, width 9, top-down", 1, 9, -3, 40, 0, 9, 3},
    {"1 bit, width 33 over two words", 1, 33, 2, 124, 0, 33, 2},
    {"4 bits, width 3", 4, 3, 4, 40, 0, 3, 4},
    {"4 bits, width 5, six colours: later indices black", 4, 5, 2, 108, 6, 5, 2},
    {"8 bits, width 7, V5 header", 8, 7, 3, 124, 0, 7, 3},
    {"8 bits, width 3, five colours, top-down", 8, 3, -2, 40, 5, 3, 2},
    {"8 bits, width 9, 256 colours", 8, 9, 2, 40, 256, 9, 2},
    {"24 bits, width 1", 24, 1, 3, 40, 0, 1, 3},
    {"24 bits, width 5, top-down, V4 header", 24, 5, -4, 108, 0, 5, 4},
    {"24 bits, colour table skipped", 24, 3, 2, 40, 3, 3, 2},
    {"32 bits, width 3, alpha copied", 32, 3, 2, 40, 0, 3, 2},
    {"32 bits, width 7, top-down, V5 header", 32, 7, -3, 124, 0, 7, 3},
    {"smaller than the image, bottom-up", 24, 3, 2, 40, 0, 8, 6},
    {"smaller than the image, top-down 4 bits", 4, 5, -3, 40, 0, 9, 7},
    {"larger than the image, bottom-up", 8, 9, 7, 40, 0, 4, 3},
    {"larger than the image, top-down 32 bits", 32, 6, -5, 40, 0, 2, 2},
    {"wider but shorter", 24, 9, 2, 40, 0, 4, 5},
    {"narrower but taller, 1 bit", 1, 3, 8, 40, 0, 7, 5},
    // 32-bit bit fields. The standard masks read exactly as the uncompressed form, the top byte
    // included, whether or not an alpha mask names it.
    {"bit fields, 40-byte header and three masks", 32, 3, 2, 40, 0, 3, 2, STANDARD_MASKS},
    {"bit fields, 40-byte header and four masks, top-down", 32, 5, -3, 40, 0, 5, 3, STANDARD_ALPHA_MASKS},
    {"bit fields, V4 header with alpha mask", 32, 4, 3, 108, 0, 4, 3, STANDARD_ALPHA_MASKS},
    {"bit fields, V4 header without alpha mask, top-down", 32, 3, -2, 108, 0, 3, 2, STANDARD_MASKS},
    {"bit fields, V5 header with alpha mask, top-down", 32, 7, -3, 124, 0, 7, 3, STANDARD_ALPHA_MASKS},
    {"bit fields, V5 header without alpha mask", 32, 2, 4, 124, 0, 2, 4, STANDARD_MASKS},
    {"bit fields, three masks and a skipped colour table", 32, 3, 2, 40, 2, 3, 2, STANDARD_MASKS},
    {"bit fields, four masks and a skipped colour table", 32, 3, 2, 40, 3, 3, 2, STANDARD_ALPHA_MASKS},
    {"bit fields larger than the image", 32, 6, -5, 124, 0, 2, 3, STANDARD_ALPHA_MASKS},
    // Other whole-byte masks: each channel from its byte.
    {"bit fields in RGBA order", 32, 3, 2, 124, 0, 3, 2, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"bit fields in BGRA order, three masks: alpha from the low byte", 32, 3, -2, 40, 0, 3, 2, {0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"bit fields in ABGR order, four masks", 32, 4, 2, 40, 0, 4, 2, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"bit fields with alpha in the low byte, V4, no alpha mask: the free byte", 32, 3, 3, 108, 0, 3, 3, {0xFF000000, 0x0000FF00, 0x00FF0000}},
};

// Every file here is complete, so the outcome depends only on the format and on how the picture
// and image overlap.
TEST(DecodeBmp, GoodFilesWriteExactlyTheOverlap) {
    for (const GoodCase& c : GOOD_CASES) {
        SCOPED_TRACE(c.name);
        const Picture picture = make_picture(c.bits, c.width, c.height, c.header_size, c.colours_used, c.masks);
        const std::vector<std::uint8_t> file = build_bmp(picture.fields);
        ImagePtr image = make_image(c.image_width, c.image_height);
        // Whatever the picture does not cover is later compared with this copy, so it has to exist
        // before the decoder runs.
        const std::vector<std::uint8_t> before = block_of(image.get());

        const BmpResult result = decode_bmp_with_reason(file, image.get());
        EXPECT_EQ(result.code, BMP_DONE);
        EXPECT_EQ(result.reason, "");
        // Rows cut off by the image are not counted: the 9 × 7 picture put into a 4 × 3 image
        // reports 3. The type is spelled out because the two arguments need not share one.
        EXPECT_EQ(result.rows_written, std::min<std::uint64_t>(picture.pixels.size(), image->height));
        expect_block(image.get(), expected_block(image.get(), before, picture, picture.pixels.size()));
    }
}

// A 4 × 3 picture with alpha as raw RGBA bytes, top row first: colours whose channels differ, and
// alpha from 0 (with a colour all the same) to 255.
const std::uint8_t EDITOR_PICTURE_RGBA[] = {
    255, 0,   0,   255, 0,   255, 0,   128, 0,   0,   255, 1,   18,  52,  86,  0,
    255, 255, 255, 255, 0,   0,   0,   255, 200, 100, 50,  64,  1,   2,   3,   254,
    128, 64,  32,  16,  17,  34,  51,  200, 250, 5,   100, 255, 9,   8,   7,   100,
};
// Width and height must agree with the byte table: 4 * 3 pixels of 4 bytes are its 48 bytes. The
// size in the ImageMagick command further down has to match as well.
constexpr int EDITOR_PICTURE_WIDTH = 4;
constexpr int EDITOR_PICTURE_HEIGHT = 3;

// That picture as ImageMagick 6.9.11-60 (Debian 12) writes it, made with
//     convert -size 4x3 -depth 8 rgba:picture.rgba picture.bmp
// from the bytes above: a 124-byte header, 32 bits, compression 3 with masks R 0x00FF0000,
// G 0x0000FF00, B 0x000000FF and A 0xFF000000, rows bottom-up.
const std::uint8_t IMAGEMAGICK_BMP[] = {
    0x42, 0x4d, 0xba, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8a, 0x00, 0x00, 0x00, 0x7c, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x42, 0x47, 0x52, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40, 0x80, 0x10, 0x33, 0x22,
    0x11, 0xc8, 0x64, 0x05, 0xfa, 0xff, 0x07, 0x08, 0x09, 0x64, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
    0x00, 0xff, 0x32, 0x64, 0xc8, 0x40, 0x03, 0x02, 0x01, 0xfe, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff,
    0x00, 0x80, 0xff, 0x00, 0x00, 0x01, 0x56, 0x34, 0x12, 0x00,
};

// Decodes an editor's file of the picture above into an image one pixel larger each way and
// checks every pixel, alpha included, and that the extra column and row keep MASK_COLOUR.
void expect_editor_picture(std::span<const std::uint8_t> file) {
    // The additional column and row give an overrun at the right or bottom edge somewhere to show.
    ImagePtr image = make_image(EDITOR_PICTURE_WIDTH + 1, EDITOR_PICTURE_HEIGHT + 1);
    const BmpResult result = decode_bmp_with_reason(file, image.get());
    EXPECT_EQ(result.code, BMP_DONE) << result.reason;
    // Both loops use <= so that they also visit the column and row outside the picture.
    for (int y = 0; y <= EDITOR_PICTURE_HEIGHT; ++y) {
        for (int x = 0; x <= EDITOR_PICTURE_WIDTH; ++x) {
            // Stays the expected value outside the picture, which relies on a newly allocated
            // image being filled with this colour.
            std::uint32_t want = MASK_COLOUR;
            if (x < EDITOR_PICTURE_WIDTH && y < EDITOR_PICTURE_HEIGHT) {
                // Four bytes for each pixel, with no padding between rows. Pixel (2, 1) is at (1 *
                // 4 + 2) * 4 = 24, the bytes 200, 100, 50, 64.
                const std::uint8_t* p = EDITOR_PICTURE_RGBA + (y * EDITOR_PICTURE_WIDTH + x) * 4;
                // Reorders red, green, blue, alpha into the image's word, so those four bytes
                // become 0x40C86432. They are widened before shifting because a byte promoted to
                // int could be shifted into the sign bit.
                want = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            }
            EXPECT_EQ(image_row(image.get(), y)[x], want) << "pixel " << x << ", " << y;
        }
    }
}

// Works from bytes held in the source, so it runs the same way on a machine without ImageMagick.
TEST(DecodeBmp, ReadsTheBitFieldBmpImageMagickWrites) { expect_editor_picture(IMAGEMAGICK_BMP); }

// The same with the ImageMagick installed here, whatever its version writes for the picture.
TEST(DecodeBmp, ReadsWhatTheInstalledImageMagickWrites) {
    // Lives until the end of the test, so the files outlast both the command and the read.
    const TempFolder folder("lightdemo_imagemagick_");
    folder.write("picture.rgba", std::vector<std::uint8_t>(std::begin(EDITOR_PICTURE_RGBA), std::end(EDITOR_PICTURE_RGBA)));
    const fs::path dir = folder.path();
    // Changing directory first lets the command use plain relative names, and the quotes keep a
    // folder path with spaces in one piece. Output is discarded because a missing program is an
    // expected outcome here.
    const std::string command = "cd '" + dir.string() + "' && convert -size 4x3 -depth 8 rgba:picture.rgba picture.bmp >/dev/null 2>&1";
    // A zero exit status alone is not enough: the output file must exist too.
    const bool made = std::system(command.c_str()) == 0 && fs::exists(dir / "picture.bmp");
    std::ifstream in(dir / "picture.bmp", std::ios::binary);
    // If the file could not be opened the stream yields nothing and this vector is empty, which
    // the size test in the next condition catches before the bytes are indexed.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Anything other than a file starting with BM skips the test instead of failing it, so a
    // result here depends on a working converter.
    if (!made || file.size() < 2 || file[0] != 'B' || file[1] != 'M') GTEST_SKIP() << "ImageMagick's convert is not installed";
    expect_editor_picture(file);
}

// 15 is refused with the same code as 16, although the message for unknown depths does not list
// 15. The separate code lets a caller tell this refusal from a damaged file.
TEST(DecodeBmp, SixteenAndFifteenBitsAreUnsupportedAndTouchNothing) {
    for (const int bits : {15, 16}) {
        SCOPED_TRACE(bits);
        BmpFields fields;
        fields.width = 3;
        fields.height = 2;
        fields.bits = static_cast<std::uint16_t>(bits);
        // Two rows of three 2-byte pixels, each row padded from 6 to 8 bytes, make 16. The pixel
        // data is complete, so the depth is the one reason to refuse the file.
        fields.pixels.assign(16, 0x7C);
        ImagePtr image = make_image(3, 2);
        const std::vector<std::uint8_t> before = block_of(image.get());
        const BmpResult result = decode_bmp_with_reason(build_bmp(fields), image.get());
        EXPECT_EQ(result.code, BMP_UNSUPPORTED_DEPTH);
        EXPECT_EQ(result.reason, std::to_string(bits) + "-bit pixels are not supported");
        EXPECT_EQ(result.rows_written, 0u);
        // With no rows written, the snapshot itself is the expected block.
        expect_block(image.get(), before);
    }
}

TEST(DecodeBmp, NoImageOrNotAnImageIsNotOpened) {
    // A good file, so that the refusals below can come only from the image argument.
    const std::vector<std::uint8_t> file = build_bmp(make_picture(24, 2, 2).fields);
    EXPECT_EQ(decode_bmp(file, nullptr), BMP_NOT_OPENED);
    EXPECT_EQ(decode_bmp_with_reason(file, nullptr).reason, "no image to load into");

    ImagePtr image = make_image(2, 2);
    // The type tag is left intact here, which makes the pitch the one field that is wrong.
    image->pitch = 12;  // not the pitch this width gets
    // Taken after the pitch was changed, because expect_block also compares the header and must
    // find the changed value in both blocks.
    const std::vector<std::uint8_t> before = block_of(image.get());
    EXPECT_EQ(decode_bmp(file, image.get()), BMP_NOT_OPENED);
    expect_block(image.get(), before);
    // Puts back the proper pitch before the image's owner releases it at the end of the test.
    image->pitch = 16;
}

// Cuts inside the pixel rows: 24 bits, width 3, so each row has 9 pixel bytes and 3 of padding.
TEST(DecodeBmp, FileCutInsideTheRowsKeepsTheCompleteRows) {
    // One length to keep and what decoding should then report. A row counts as complete once its 9
    // pixel bytes are there, whether or not its padding is.
    struct Cut {
        std::size_t pixel_bytes_kept;
        int code;
        std::size_t complete_rows;
        const char* reason;  // rows counted in the file's order
    };
    // Rows start at pixel bytes 0, 12 and 24, and their pixels end at 9, 21 and 33. A cut at 20 is
    // therefore inside row 2 and one at 21 is after it, while 33 already succeeds because only
    // padding is missing.
    const Cut cuts[] = {
        {1, BMP_BAD_FILE, 0, "the file ends inside row 1 of 3"},
        {8, BMP_BAD_FILE, 0, "the file ends inside row 1 of 3"},
        {9, BMP_BAD_FILE, 1, "the file ends after row 1 of 3"},
        {12, BMP_BAD_FILE, 1, "the file ends after row 1 of 3"},
        {13, BMP_BAD_FILE, 1, "the file ends inside row 2 of 3"},
        {20, BMP_BAD_FILE, 1, "the file ends inside row 2 of 3"},
        {21, BMP_BAD_FILE, 2, "the file ends after row 2 of 3"},
        {32, BMP_BAD_FILE, 2, "the file ends inside row 3 of 3"},
        {33, BMP_DONE, 3, ""},
        {35, BMP_DONE, 3, ""},
        {36, BMP_DONE, 3, ""},
    };
    // The reasons count rows in file order, so they are the same for both directions; what changes
    // is whether the surviving rows land at the bottom of the picture or at the top.
    for (const int height : {3, -3}) {
        const Picture picture = make_picture(24, 3, height);
        const std::vector<std::uint8_t> whole = build_bmp(picture.fields);
        // The pixel rows are the last thing in the file, so their start follows from the two sizes
        // without repeating the header lengths.
        const std::size_t pixels_at = whole.size() - picture.fields.pixels.size();
        // Three rows of 12 bytes. If packing changed, the cut positions above would no longer mean
        // what they say.
        ASSERT_EQ(picture.fields.pixels.size(), 36u);
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", pixel bytes kept " << cut.pixel_bytes_kept);
            // With a 54-byte start, keeping 20 pixel bytes gives a file of 74 bytes.
            const std::vector<std::uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pixels_at + cut.pixel_bytes_kept));
            ImagePtr image = make_image(5, 4);
            const std::vector<std::uint8_t> before = block_of(image.get());
            const BmpResult result = decode_bmp_with_reason(file, image.get());
            EXPECT_EQ(result.code, cut.code);
            EXPECT_EQ(result.reason, cut.reason);
            // The image is 4 rows high, so every complete row lands in it.
            EXPECT_EQ(result.rows_written, cut.complete_rows);
            // A failed decode keeps the rows it completed. For the cut at 13 that is one row: y =
            // 2 when bottom-up, y = 0 when top-down.
            expect_block(image.get(), expected_block(image.get(), before, picture, cut.complete_rows));
        }
    }
}

// Bad files start from one small good file: 8 bits, width 3, height 4 bottom-up, four colours.
// Its colour table is at 54..69, its rows at 70, 74, 78 and 82, each 3 pixel bytes and 1 of padding.
Picture base_picture() { return make_picture(8, 3, 4, 40, 4); }

// Changes the description before the file is built, so build_bmp lays out the bytes from the
// changed fields.
std::vector<std::uint8_t> base_with(const std::function<void(BmpFields&)>& change) {
    BmpFields fields = base_picture().fields;
    change(fields);
    return build_bmp(fields);
}

// Overwrites four bytes of the finished file and leaves everything else where it was. This gives a
// header that contradicts the layout, such as a header size of 108 in a file laid out for 40.
std::vector<std::uint8_t> base_patched(std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> file = build_bmp(base_picture().fields);
    put_u32(file, at, value);
    return file;
}

// Meant for sizes up to the base file's 86 bytes; a larger one would append zeros instead of
// cutting.
std::vector<std::uint8_t> base_cut(std::size_t size) {
    std::vector<std::uint8_t> file = build_bmp(base_picture().fields);
    file.resize(size);
    return file;
}

// One damaged file with its full expected outcome. Cases that expect complete rows must keep the
// base picture's size and pixels, since the test compares them with that picture.
struct BadCase {
    const char* name;
    std::vector<std::uint8_t> file;
    int code;
    // Counts rows whose pixel bytes are all present. A cut at 80 leaves the rows at 70 and 74
    // whole and gives 2; one at 73 lacks only padding and gives 1.
    std::size_t complete_rows;  // of the base picture, in file order; 0: the image untouched
    const char* reason;
};

std::vector<BadCase> bad_cases() {
    // Replaces the dimensions and depth but keeps the base's 16 bytes of pixels, so a large size
    // that passes the range checks then fails for missing rows. 65536 × 65536 at 32 bits is
    // exactly 16 GiB, not more than it, and so ends inside row 1, whereas 2^24 × 2^24 is refused
    // for its total size.
    const auto dims = [](std::int32_t width, std::int32_t height, std::uint16_t bits) {
        return base_with([=](BmpFields& f) {
            f.width = width;
            f.height = height;
            f.bits = bits;
            f.palette.clear();
            f.colours_used = 0;
            // A full table for the new depth, matching the count of 0 set above, so that the table
            // is not what gets the file refused.
            if (bits <= 8) f.palette = make_palette(1u << bits);
        });
    };
    // Changes the count without changing the palette in the file, so the two disagree. Five
    // colours would need bytes 54 to 73, which runs over the pixel start at 70; a count of 0 at 8
    // bits asks for 256 entries, far past the end of the file.
    const auto colours = [](std::uint16_t bits, std::uint32_t count) {
        return base_with([=](BmpFields& f) {
            f.bits = bits;
            f.colours_used = count;
        });
    };
    // A 32-bit picture of the base's size with bit fields.
    const auto masks = [](std::uint32_t header_size, const std::vector<std::uint32_t>& masks,
                          const std::function<void(BmpFields&)>& change = [](BmpFields&) {}) {
        // The picture is first made with consistent fields and rows, and `change` then disturbs
        // it, so a case differs from a good file just where it says.
        Picture picture = make_picture(32, 3, 4, header_size, 0, masks);
        change(picture.fields);
        return build_bmp(picture.fields);
    };
    // Captured by reference in the immediately called lambdas of the table, which finish before
    // this function returns.
    const std::vector<std::uint32_t> standard = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Each row's file is built when the function is called. The reasons are compared word for
    // word, so they also settle which check answers first when a file has several faults: 16 bits
    // with width 0 is reported for its width, not its depth.
    return {
        {"empty file", {}, BMP_BAD_FILE, 0, "the file is empty"},
        {"signature BA", [] {
             // The signature is altered in the finished bytes because the fields passed to
             // build_bmp are not used to set it here.
             std::vector<std::uint8_t> f = build_bmp(base_picture().fields);
             f[1] = 'A';
             return f;
         }(), BMP_BAD_FILE, 0, "not a BMP file (no BM signature)"},
        {"signature in lower case", [] {
             std::vector<std::uint8_t> f = build_bmp(base_picture().fields);
             f[0] = 'b';
             f[1] = 'm';
             return f;
         }(), BMP_BAD_FILE, 0, "not a BMP file (no BM signature)"},
        // Information header sizes that lie or belong to other formats.
        {"header size 0", base_with([](BmpFields& f) { f.header_size = 0; f.pixel_offset = 70; }), BMP_BAD_FILE, 0, "an information header of 0 bytes is not supported (only 40, 108 and 124)"},
        {"header size 12 (OS/2)", base_with([](BmpFields& f) { f.header_size = 12; f.pixel_offset = 70; }), BMP_BAD_FILE, 0, "an information header of 12 bytes is not supported (only 40, 108 and 124)"},
        {"header size 39", base_with([](BmpFields& f) { f.header_size = 39; f.pixel_offset = 70; }), BMP_BAD_FILE, 0, "an information header of 39 bytes is not supported (only 40, 108 and 124)"},
        {"header size 41", base_with([](BmpFields& f) { f.header_size = 41; f.pixel_offset = 70; }), BMP_BAD_FILE, 0, "an information header of 41 bytes is not supported (only 40, 108 and 124)"},
        {"header size 56", base_with([](BmpFields& f) { f.header_size = 56; f.pixel_offset = 70; }), BMP_BAD_FILE, 0, "an information header of 56 bytes is not supported (only 40, 108 and 124)"},
        {"header size 2^32 - 1", base_patched(14, 0xFFFFFFFF), BMP_BAD_FILE, 0, "an information header of 4294967295 bytes is not supported (only 40, 108 and 124)"},
        {"header size 108 longer than the file", base_patched(14, 108), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"header size 124 longer than the file", base_patched(14, 124), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        // Bit depths outside the set, and 15 or 16 bits with the rest of the header bad.
        {"0 bits", dims(3, 4, 0), BMP_BAD_FILE, 0, "0 bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)"},
        {"2 bits", dims(3, 4, 2), BMP_BAD_FILE, 0, "2 bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)"},
        {"3 bits", dims(3, 4, 3), BMP_BAD_FILE, 0, "3 bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)"},
        {"5 bits", dims(3, 4, 5), BMP_BAD_FILE, 0, "5 bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)"},
        {"64 bits", dims(3, 4, 64), BMP_BAD_FILE, 0, "64 bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)"},
        {"16 bits", dims(3, 4, 16), BMP_UNSUPPORTED_DEPTH, 0, "16-bit pixels are not supported"},
        {"16 bits, width 0", dims(0, 4, 16), BMP_BAD_FILE, 0, "the width is 0, not a positive number"},
        {"16 bits, bit fields", base_with([](BmpFields& f) { f.bits = 16; f.compression = 3; f.palette.clear(); f.colours_used = 0; }), BMP_UNSUPPORTED_DEPTH, 0, "16-bit pixels are not supported"},
        {"planes 0", base_with([](BmpFields& f) { f.planes = 0; }), BMP_BAD_FILE, 0, "the file has 0 colour planes, not 1"},
        {"planes 2", base_with([](BmpFields& f) { f.planes = 2; }), BMP_BAD_FILE, 0, "the file has 2 colour planes, not 1"},
        {"compression 1 (RLE8)", base_with([](BmpFields& f) { f.compression = 1; }), BMP_BAD_FILE, 0, "compression 1 (RLE) is not supported"},
        {"compression 2 (RLE4)", base_with([](BmpFields& f) { f.compression = 2; }), BMP_BAD_FILE, 0, "compression 2 (RLE) is not supported"},
        {"compression 3 (bit fields)", base_with([](BmpFields& f) { f.compression = 3; }), BMP_BAD_FILE, 0, "compression 3 (bit fields) is not supported at 8 bits per pixel"},
        // Bit fields at 32 bits with masks that are not whole distinct bytes, or at other depths.
        {"bit fields, red mask of 5 bits", masks(40, {0x00F80000, 0x0000FF00, 0x000000FF}), BMP_BAD_FILE, 0, "the red mask 0x00F80000 is not one whole byte"},
        {"bit fields, green mask of two bytes", masks(124, {0x00FF0000, 0x00FFFF00, 0x000000FF, 0xFF000000}), BMP_BAD_FILE, 0, "the green mask 0x00FFFF00 is not one whole byte"},
        {"bit fields, a byte-wide mask across two bytes", masks(108, {0x0FF00000, 0x0000FF00, 0x000000FF}), BMP_BAD_FILE, 0, "the red mask 0x0FF00000 is not one whole byte"},
        {"bit fields, every mask all ones", masks(124, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}), BMP_BAD_FILE, 0, "the red mask 0xFFFFFFFF is not one whole byte"},
        {"bit fields, no blue mask", masks(40, {0x00FF0000, 0x0000FF00, 0}), BMP_BAD_FILE, 0, "the bit fields have no blue mask"},
        {"bit fields, every mask 0", masks(124, {0, 0, 0, 0}), BMP_BAD_FILE, 0, "the bit fields have no red mask"},
        {"bit fields, red and green on one byte", masks(40, {0x0000FF00, 0x0000FF00, 0x000000FF}), BMP_BAD_FILE, 0, "the red and green masks are the same byte (0x0000FF00)"},
        {"bit fields, alpha on red's byte", masks(124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF0000}), BMP_BAD_FILE, 0, "the alpha and red masks are the same byte (0x00FF0000)"},
        {"bit fields, four masks after a 40-byte header, alpha on blue's byte", masks(40, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x000000FF}), BMP_BAD_FILE, 0, "the alpha and blue masks are the same byte (0x000000FF)"},
        {"bit fields, alpha mask of one bit", masks(108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x80000000}), BMP_BAD_FILE, 0, "the alpha mask 0x80000000 is not one whole byte"},
        {"bit fields, 40-byte header cut inside the masks", [&] { std::vector<std::uint8_t> f = masks(40, standard); f.resize(60); return f; }(), BMP_BAD_FILE, 0, "the file ends inside the bit-field masks"},
        {"bit fields, pixel offset inside the masks", masks(40, standard, [](BmpFields& f) { f.pixel_offset = 62; }), BMP_BAD_FILE, 0, "the pixel data starts at byte 62, inside the headers"},
        {"bit fields at 24 bits", base_with([&](BmpFields& f) { f.bits = 24; f.compression = 3; f.masks = standard; f.palette.clear(); f.colours_used = 0; f.pixels.resize(48); }), BMP_BAD_FILE, 0, "compression 3 (bit fields) is not supported at 24 bits per pixel"},
        {"32 bits, compression 6 (alpha bit fields)", masks(40, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, [](BmpFields& f) { f.compression = 6; }), BMP_BAD_FILE, 0, "compression 6 (alpha bit fields) is not supported"},
        {"compression 4 (JPEG)", base_with([](BmpFields& f) { f.compression = 4; }), BMP_BAD_FILE, 0, "compression 4 (JPEG) is not supported"},
        // Dimensions.
        {"width 0", dims(0, 4, 8), BMP_BAD_FILE, 0, "the width is 0, not a positive number"},
        {"height 0", dims(3, 0, 8), BMP_BAD_FILE, 0, "the height is 0"},
        {"width -3", dims(-3, 4, 8), BMP_BAD_FILE, 0, "the width is -3, not a positive number"},
        {"width INT32_MIN", dims(INT32_MIN, 4, 8), BMP_BAD_FILE, 0, "the width is -2147483648, not a positive number"},
        {"height INT32_MIN", dims(3, INT32_MIN, 8), BMP_BAD_FILE, 0, "the picture has 2147483648 rows, more than 16777216"},
        {"width 2^31 - 1", dims(INT32_MAX, 4, 8), BMP_BAD_FILE, 0, "the picture is 2147483647 pixels wide, more than 16777216"},
        {"height 2^31 - 1", dims(3, INT32_MAX, 8), BMP_BAD_FILE, 0, "the picture has 2147483647 rows, more than 16777216"},
        {"height -(2^31 - 1)", dims(3, -INT32_MAX, 8), BMP_BAD_FILE, 0, "the picture has 2147483647 rows, more than 16777216"},
        {"both 2^31 - 1 at 32 bits: the product overflows 64 bits", dims(INT32_MAX, INT32_MAX, 32), BMP_BAD_FILE, 0, "the picture is 2147483647 pixels wide, more than 16777216"},
        {"width x bits overflows 32 bits", dims(1 << 27, 1, 32), BMP_BAD_FILE, 0, "the picture is 134217728 pixels wide, more than 16777216"},
        {"row bytes x height overflows 32 bits, rows missing", dims(1 << 16, 1 << 16, 32), BMP_BAD_FILE, 0, "the file ends inside row 1 of 65536"},
        {"2^24 x 2^24 at 32 bits", dims(1 << 24, 1 << 24, 32), BMP_BAD_FILE, 0, "the pixel data would take more than 16 GiB"},
        {"width 2^24 + 1", dims((1 << 24) + 1, 1, 1), BMP_BAD_FILE, 0, "the picture is 16777217 pixels wide, more than 16777216"},
        {"height 2^24 + 1", dims(1, (1 << 24) + 1, 1), BMP_BAD_FILE, 0, "the picture has 16777217 rows, more than 16777216"},
        {"width 2^24, rows missing", dims(1 << 24, 1, 32), BMP_BAD_FILE, 0, "the file ends inside row 1 of 1"},
        // Colour tables.
        {"8 bits, 257 colours", colours(8, 257), BMP_BAD_FILE, 0, "the colour table has 257 entries, more than 256"},
        {"8 bits, 2^31 colours", colours(8, 0x80000000), BMP_BAD_FILE, 0, "the colour table has 2147483648 entries, more than 256"},
        {"8 bits, 2^32 - 1 colours", colours(8, 0xFFFFFFFF), BMP_BAD_FILE, 0, "the colour table has 4294967295 entries, more than 256"},
        {"8 bits, 257 colours all in the file", base_with([](BmpFields& f) { f.palette = make_palette(257); f.colours_used = 257; }), BMP_BAD_FILE, 0, "the colour table has 257 entries, more than 256"},
        {"24 bits, 257 colours", colours(24, 257), BMP_BAD_FILE, 0, "the colour table has 257 entries, more than 256"},
        {"24 bits, 257 colours all in the file", base_with([](BmpFields& f) { f.bits = 24; f.palette = make_palette(257); f.colours_used = 257; f.pixels.resize(48); }), BMP_BAD_FILE, 0, "the colour table has 257 entries, more than 256"},
        {"24 bits, 2^32 - 1 colours", colours(24, 0xFFFFFFFF), BMP_BAD_FILE, 0, "the colour table has 4294967295 entries, more than 256"},
        {"all 256 colours, table past the end of the file", colours(8, 0), BMP_BAD_FILE, 0, "the file ends inside the colour table"},
        {"table running over the pixel offset", colours(8, 5), BMP_BAD_FILE, 0, "the pixel data starts at byte 70, inside the colour table"},
        {"24 bits, skipped table running over the pixel offset", colours(24, 5), BMP_BAD_FILE, 0, "the pixel data starts at byte 70, inside the colour table"},
        // Pixel offsets.
        {"pixel offset 0", base_with([](BmpFields& f) { f.pixel_offset = 0; }), BMP_BAD_FILE, 0, "the pixel data starts at byte 0, inside the headers"},
        {"pixel offset 13, in the file header", base_with([](BmpFields& f) { f.pixel_offset = 13; }), BMP_BAD_FILE, 0, "the pixel data starts at byte 13, inside the headers"},
        {"pixel offset 53, in the information header", base_with([](BmpFields& f) { f.pixel_offset = 53; }), BMP_BAD_FILE, 0, "the pixel data starts at byte 53, inside the headers"},
        {"pixel offset 66, in the colour table", base_with([](BmpFields& f) { f.pixel_offset = 66; }), BMP_BAD_FILE, 0, "the pixel data starts at byte 66, inside the colour table"},
        {"pixel offset at the end of the file", base_patched(10, 86), BMP_BAD_FILE, 0, "the file ends where its pixel data should start"},
        {"pixel offset past the end of the file", base_patched(10, 1000), BMP_BAD_FILE, 0, "the pixel data starts at byte 1000, past the end of the file (86 bytes)"},
        {"pixel offset 2^32 - 1", base_patched(10, 0xFFFFFFFF), BMP_BAD_FILE, 0, "the pixel data starts at byte 4294967295, past the end of the file (86 bytes)"},
        // Cuts through every region.
        {"cut after 1 byte", base_cut(1), BMP_BAD_FILE, 0, "the file ends inside the file header"},
        {"cut after the signature", base_cut(2), BMP_BAD_FILE, 0, "the file ends inside the file header"},
        {"cut inside the pixel offset", base_cut(12), BMP_BAD_FILE, 0, "the file ends inside the file header"},
        {"cut after the file header", base_cut(14), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"cut inside the header size", base_cut(16), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"cut inside the width", base_cut(20), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"cut before the colour count", base_cut(46), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"cut one byte short of the information header", base_cut(53), BMP_BAD_FILE, 0, "the file ends inside the information header"},
        {"cut after the information header", base_cut(54), BMP_BAD_FILE, 0, "the file ends inside the colour table"},
        {"cut inside the colour table", base_cut(61), BMP_BAD_FILE, 0, "the file ends inside the colour table"},
        {"cut after the colour table", base_cut(70), BMP_BAD_FILE, 0, "the file ends where its pixel data should start"},
        {"cut inside the first row", base_cut(72), BMP_BAD_FILE, 0, "the file ends inside row 1 of 4"},
        {"cut in the first row's padding", base_cut(73), BMP_BAD_FILE, 1, "the file ends after row 1 of 4"},
        {"cut mid-file", base_cut(80), BMP_BAD_FILE, 2, "the file ends inside row 3 of 4"},
        {"cut inside the last row", base_cut(84), BMP_BAD_FILE, 3, "the file ends inside row 4 of 4"},
        {"cut in the last row's padding", base_cut(85), BMP_DONE, 4, ""},
    };
}

TEST(DecodeBmp, BadFilesGiveTheirCodeAndKeepOnlyCompleteRows) {
    const Picture picture = base_picture();
    // 14 bytes of file header, 40 of information header, 4 * 4 of colour table and 4 * 4 of rows.
    // The cut positions and several of the reasons depend on this total.
    ASSERT_EQ(build_bmp(picture.fields).size(), 86u);
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        // The same size as the base picture, so its rows are neither clipped nor surrounded by
        // spare ones.
        ImagePtr image = make_image(3, 4);
        const std::vector<std::uint8_t> before = block_of(image.get());
        const BmpResult result = decode_bmp_with_reason(c.file, image.get());
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.rows_written, c.complete_rows);
        // The plain function must agree with the detailed one. It decodes into the same image a
        // second time, and the block comparison that follows covers both calls.
        EXPECT_EQ(decode_bmp(c.file, image.get()), c.code);
        expect_block(image.get(), expected_block(image.get(), before, picture, c.complete_rows));
    }
}

// Files on disk, in a directory of their own that is removed afterwards.
class LoadBmp : public testing::Test {
protected:
    // Returns the path of the written file, which the tests pass on to load_bmp.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) { return folder_.write(name, bytes); }
    // The path comes as a std::string so that it can hold a NUL byte, which one of the tests
    // relies on.
    static Text name(const std::string& path) { return Text::owning(path); }

    // GoogleTest makes a new fixture object for each test, so files from one test are not seen by
    // another.
    TempFolder folder_{"lightdemo_bmp_test_"};
};

TEST_F(LoadBmp, ReadsARelativeNameFromTheWorkingDirectory) {
    const Picture picture = make_picture(24, 5, 3);
    write("picture.bmp", build_bmp(picture.fields));
    // The working directory belongs to the whole process, so it must be remembered and put back
    // for later tests.
    const fs::path previous = fs::current_path();
    fs::current_path(folder_.path());
    ImagePtr image = make_image(6, 4);
    const std::vector<std::uint8_t> before = block_of(image.get());
    // 11 is the length of the name without its terminating NUL.
    const int code = load_bmp(literal_text("picture.bmp", 11), image.get());
    // Restored before any result is checked, and before the fixture removes the folder that was
    // the working directory.
    fs::current_path(previous);

    EXPECT_EQ(code, BMP_DONE);
    // The picture has three rows and the image four, so all of them land and the last row and
    // column keep their old content.
    expect_block(image.get(), expected_block(image.get(), before, picture, 3));
}

TEST_F(LoadBmp, NamesThatDoNotOpenTouchNothing) {
    // Used both as a file that would load and as the stem of the name with a NUL in it, so a
    // refusal cannot be blamed on its contents.
    const std::string good = write("good.bmp", build_bmp(make_picture(24, 2, 2).fields));
    ImagePtr image = make_image(2, 2);
    const std::vector<std::uint8_t> before = block_of(image.get());

    // Each name fails for its own reason. In the last one the length 5 is passed explicitly, since
    // a plain string literal would be read as ending at the leading NUL and add nothing to the
    // good path.
    const struct {
        Text file_name;
        const char* reason;
    } names[] = {
        {name((folder_.path() / "missing.bmp").string()), "no such file"},
        {name((folder_.path() / "good.bmp" / "inside").string()), "no such file"},
        {name(folder_.path().string()), "a directory, not a file"},
        {Text(), "no file name"},
        // Up to the NUL this names a good file, which must not be what is read.
        {name(good + std::string("\0.txt", 5)), "the file name holds a NUL byte"},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.reason);
        const BmpResult result = load_bmp_with_reason(row.file_name, image.get());
        EXPECT_EQ(result.code, BMP_NOT_OPENED);
        EXPECT_EQ(result.reason, row.reason);
        EXPECT_EQ(load_bmp(row.file_name, image.get()), BMP_NOT_OPENED);
    }
    // One comparison after the loop covers every name, as the image is shared between them.
    expect_block(image.get(), before);

    EXPECT_EQ(load_bmp(name(good), nullptr), BMP_NOT_OPENED);
    EXPECT_EQ(load_bmp_with_reason(name(good), nullptr).reason, "no image to load into");
    // With a good file and a wrong tag, the image is the one thing that can be refused.
    image->type_tag = 0;
    EXPECT_EQ(load_bmp(name(good), image.get()), BMP_NOT_OPENED);
    // The tag is part of the header that expect_block compares, so it has to be back before the
    // last check.
    image->type_tag = IMAGE_TYPE_TAG;
    expect_block(image.get(), before);
}

TEST_F(LoadBmp, BadAndOversizedFilesGiveBadFileAndTouchNothing) {
    ImagePtr image = make_image(2, 2);
    const std::vector<std::uint8_t> before = block_of(image.get());
    // Loads each file through both functions, so that the code and the reason are checked together
    // against an image that is compared once at the end.
    const auto expect_bad = [&](const std::string& path, const char* reason) {
        SCOPED_TRACE(path);
        EXPECT_EQ(load_bmp(name(path), image.get()), BMP_BAD_FILE);
        const BmpResult result = load_bmp_with_reason(name(path), image.get());
        EXPECT_EQ(result.code, BMP_BAD_FILE);
        EXPECT_EQ(result.reason, reason);
    };
    expect_bad(write("empty.bmp", {}), "the file is empty");
    expect_bad(write("text.bmp", {'h', 'e', 'l', 'l', 'o'}), "not a BMP file (no BM signature)");

    // A good picture followed by zeros up to one byte over the limit (sparse where possible).
    const std::string huge = write("huge.bmp", build_bmp(make_picture(24, 2, 2).fields));
    // Extending the file fills it with zeros. Its start is still a complete picture, so the size
    // limit is what refuses it, and one byte over tests the limit at its edge.
    fs::resize_file(huge, MAX_BMP_FILE_BYTES + 1);
    expect_bad(huge, "the file is larger than 1 GiB");
    expect_block(image.get(), before);
}

// Pixels outside the width × height the file's header claims never change, whatever the code.
void expect_outside_untouched(const Image* image, const std::vector<std::uint8_t>& before,
                              const std::vector<std::uint8_t>& file) {
    // Zero sizes remain if the file is too short to state any, and then every word of the image
    // must be unchanged.
    std::int64_t width = 0;
    std::int64_t height = 0;
    constexpr std::size_t width_at = 18;   // in the information header, after the 14-byte file header
    constexpr std::size_t height_at = 22;
    // Both fields are needed, so the file must reach 22 + 4 = 26 bytes before any of them is read.
    if (file.size() >= height_at + 4) {
        // Reads the file's little-endian bytes one by one, independent of alignment and of the
        // machine's byte order.
        const auto i32 = [&](std::size_t at) {
            const std::uint32_t word = std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
                                       std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
            // Turns the word into its signed value in 64 bits: 0xFFFFFFFD is 4294967293, and less
            // 2^32 that is -3.
            return word < 0x80000000u ? std::int64_t{word} : std::int64_t{word} - (std::int64_t{1} << 32);
        };
        width = i32(width_at);
        // A negative height only means top-down rows. In 64 bits even -2^31 can be negated.
        height = i32(height_at) < 0 ? -i32(height_at) : i32(height_at);
    }
    const std::vector<std::uint8_t> after = block_of(image);
    for (std::size_t y = 0; y < image->height; ++y) {
        // Runs to the pitch rather than the width, so the padding words are compared too.
        for (std::size_t x = 0; x < image->pitch / 4; ++x) {
            // Pixels inside both the image and the claimed picture may have changed and are passed
            // over. A width of zero or below makes the condition false for each x, so nothing is
            // exempt.
            if (x < image->width && std::int64_t(x) < width && std::int64_t(y) < height) continue;
            const std::size_t at = sizeof(Image) + y * image->pitch + x * 4;
            ASSERT_EQ(word_at(after, at), word_at(before, at)) << "word " << x << " of row " << y << " changed";
        }
    }
}

// Files the fuzzer once found faults with, replayed with the fuzz target's checks.
fs::path regression_dir() {
    // The environment variable comes first, so a built test can be pointed at another source
    // folder. An empty value counts as unset.
    if (const char* env = std::getenv("LIGHTDEMO_SOURCE_DIR"); env != nullptr && *env != '\0')
        return fs::path(env) / "fuzz" / "regressions" / "bmp";
#ifdef LIGHTDEMO_SOURCE_DIR
    // Used when the build defines the folder and the environment does not name one.
    return fs::path(LIGHTDEMO_SOURCE_DIR) / "fuzz" / "regressions" / "bmp";
#else
    // Goes up from this source file: tests/bmp_test.cpp gives tests, then the folder above it. If
    // the compiler was given a relative path, the result is relative to the working directory.
    return fs::path(__FILE__).parent_path().parent_path() / "fuzz" / "regressions" / "bmp";
#endif
}

// Checks general promises instead of exact pixels, because nothing here records what each stored
// file should decode to.
TEST(DecodeBmp, FuzzRegressionsStayFixed) {
    const fs::path dir = regression_dir();
    // Without this, the directory iterator below would throw when the folder is missing.
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is absent";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Three shapes so that clipping differs: a small image, a single pixel, and one that is
        // wide and low. Each gets a new image, so no result depends on an earlier decode.
        for (const auto& [width, height] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{40, 3}}) {
            ImagePtr image = make_image(width, height);
            const std::vector<std::uint8_t> before = block_of(image.get());
            const int code = decode_bmp(file, image.get());
            // The image is valid, so BMP_NOT_OPENED would be wrong here, as would any code outside
            // these three.
            EXPECT_TRUE(code == BMP_DONE || code == BMP_UNSUPPORTED_DEPTH || code == BMP_BAD_FILE) << code;
            EXPECT_EQ(std::memcmp(block_of(image.get()).data(), before.data(), sizeof(Image)), 0) << "image header changed";
            // An unsupported depth must leave the image as it was, so the whole block is compared.
            if (code == BMP_UNSUPPORTED_DEPTH) expect_block(image.get(), before);
            // A bad file may still have delivered complete rows, so for these two codes only the
            // area outside the claimed picture can be held to the snapshot.
            if (code == BMP_DONE || code == BMP_BAD_FILE) expect_outside_untouched(image.get(), before, file);
        }
    }
}

}  // namespace
