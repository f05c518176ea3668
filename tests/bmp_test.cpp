#include "platform/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/support/bmp_builder.h"

namespace {

namespace fs = std::filesystem;

using ImagePtr = OwnedImage;

ImagePtr make_image(int width, int height) {
    ImagePtr image(allocate_image(width, height));
    EXPECT_NE(image, nullptr);
    return image;
}

// The whole block: header, then every row including the pitch beyond the width.
std::vector<std::uint8_t> block_of(const Image* image) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(image);
    return {start, start + sizeof(Image) + std::size_t{image->pitch} * image->height};
}

std::uint32_t word_at(const std::vector<std::uint8_t>& block, std::size_t at) {
    std::uint32_t word;
    std::memcpy(&word, block.data() + at, sizeof word);
    return word;
}

// Reports the first difference between the image's block and `want`.
void expect_block(const Image* image, const std::vector<std::uint8_t>& want) {
    const std::vector<std::uint8_t> got = block_of(image);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof(Image)), 0) << "image header changed";
    for (std::size_t at = sizeof(Image); at < got.size(); at += 4) {
        if (word_at(got, at) == word_at(want, at)) continue;
        const std::size_t offset = at - sizeof(Image);
        ADD_FAILURE() << "pixel word " << offset % image->pitch / 4 << " of row " << offset / image->pitch
                      << " is 0x" << std::hex << word_at(got, at) << ", expected 0x" << word_at(want, at);
        return;
    }
}

// Distinct colours whose reserved byte is set, so reading it into the alpha shows.
std::vector<std::uint32_t> make_palette(std::uint32_t entries) {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < entries; ++i)
        palette.push_back(0x5A000000 | (i * 0x3B & 0xFF) << 16 | ((i * 0x95 + 7) & 0xFF) << 8 | ((i * 0x1D + 3) & 0xFF));
    return palette;
}

// The value stored for pixel (x, y) of a test picture, y counted from its top row.
std::uint32_t stored_value(int bits, int x, int y) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    switch (bits) {
    case 1: return (ux + uy + 1) & 1;
    case 4: return (ux * 5 + uy * 13 + 1) & 15;
    case 8: return (ux * 37 + uy * 101 + 1) & 255;
    case 24: return (ux * 0x9E3779B1u ^ uy * 0x85EBCA77u ^ 0x123456) & 0xFFFFFF;
    default: return ux * 0x9E3779B1u ^ uy * 0x85EBCA77u;  // (0, 0) is 0: alpha 0 too
    }
}

// A test picture as a file, and the pixels it should become, top row first.
struct Picture {
    BmpFields fields;
    std::vector<std::vector<std::uint32_t>> pixels;
    bool top_down = false;
};

Picture make_picture(int bits, int width, int height, std::uint32_t header_size = 40, std::uint32_t colours_used = 0) {
    Picture picture;
    const int rows = height < 0 ? -height : height;
    picture.top_down = height < 0;
    picture.fields.header_size = header_size;
    picture.fields.width = width;
    picture.fields.height = height;
    picture.fields.bits = static_cast<std::uint16_t>(bits);
    picture.fields.colours_used = colours_used;
    const bool indexed = bits <= 8;
    const std::uint32_t entries = colours_used != 0 ? colours_used : indexed ? 1u << bits : 0;
    picture.fields.palette = make_palette(entries);

    std::vector<std::vector<std::uint32_t>> file_rows(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        std::vector<std::uint32_t> stored;
        std::vector<std::uint32_t> shown;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = stored_value(bits, x, y);
            stored.push_back(value);
            if (indexed)
                shown.push_back(value < entries ? 0xFF000000 | (picture.fields.palette[value] & 0xFFFFFF) : 0xFF000000);
            else
                shown.push_back(bits == 24 ? 0xFF000000 | value : value);
        }
        file_rows[static_cast<std::size_t>(picture.top_down ? y : rows - 1 - y)] = stored;
        picture.pixels.push_back(shown);
    }
    picture.fields.pixels = pack_rows(bits, file_rows);
    return picture;
}

// `before` with the picture's overlap written, only for the first `file_rows` rows in file order.
std::vector<std::uint8_t> expected_block(const Image* image, std::vector<std::uint8_t> before, const Picture& picture,
                                         std::size_t file_rows) {
    const std::size_t rows = picture.pixels.size();
    for (std::size_t y = 0; y < rows && y < image->height; ++y) {
        const std::size_t file_row = picture.top_down ? y : rows - 1 - y;
        if (file_row >= file_rows) continue;
        for (std::size_t x = 0; x < picture.pixels[y].size() && x < image->width; ++x) {
            const std::uint32_t pixel = picture.pixels[y][x];
            std::memcpy(before.data() + sizeof(Image) + y * image->pitch + x * 4, &pixel, sizeof pixel);
        }
    }
    return before;
}

struct GoodCase {
    const char* name;
    int bits;
    int width;
    int height;  // negative: top-down rows
    std::uint32_t header_size;
    std::uint32_t colours_used;
    int image_width;
    int image_height;
};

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
};

TEST(DecodeBmp, GoodFilesWriteExactlyTheOverlap) {
    for (const GoodCase& c : GOOD_CASES) {
        SCOPED_TRACE(c.name);
        const Picture picture = make_picture(c.bits, c.width, c.height, c.header_size, c.colours_used);
        const std::vector<std::uint8_t> file = build_bmp(picture.fields);
        ImagePtr image = make_image(c.image_width, c.image_height);
        const std::vector<std::uint8_t> before = block_of(image.get());

        EXPECT_EQ(decode_bmp(file, image.get()), BMP_DONE);
        expect_block(image.get(), expected_block(image.get(), before, picture, picture.pixels.size()));
    }
}

TEST(DecodeBmp, SixteenAndFifteenBitsAreUnsupportedAndTouchNothing) {
    for (const int bits : {15, 16}) {
        SCOPED_TRACE(bits);
        BmpFields fields;
        fields.width = 3;
        fields.height = 2;
        fields.bits = static_cast<std::uint16_t>(bits);
        fields.pixels.assign(16, 0x7C);
        ImagePtr image = make_image(3, 2);
        const std::vector<std::uint8_t> before = block_of(image.get());
        EXPECT_EQ(decode_bmp(build_bmp(fields), image.get()), BMP_UNSUPPORTED_DEPTH);
        expect_block(image.get(), before);
    }
}

TEST(DecodeBmp, NoImageOrNotAnImageIsNotOpened) {
    const std::vector<std::uint8_t> file = build_bmp(make_picture(24, 2, 2).fields);
    EXPECT_EQ(decode_bmp(file, nullptr), BMP_NOT_OPENED);

    ImagePtr image = make_image(2, 2);
    image->pitch = 12;  // not the pitch this width gets
    const std::vector<std::uint8_t> before = block_of(image.get());
    EXPECT_EQ(decode_bmp(file, image.get()), BMP_NOT_OPENED);
    expect_block(image.get(), before);
    image->pitch = 16;
}

// Cuts inside the pixel rows: 24 bits, width 3, so each row has 9 pixel bytes and 3 of padding.
TEST(DecodeBmp, FileCutInsideTheRowsKeepsTheCompleteRows) {
    struct Cut {
        std::size_t pixel_bytes_kept;
        int code;
        std::size_t complete_rows;
    };
    const Cut cuts[] = {
        {1, BMP_BAD_FILE, 0},  {8, BMP_BAD_FILE, 0},  {9, BMP_BAD_FILE, 1},  {12, BMP_BAD_FILE, 1},
        {20, BMP_BAD_FILE, 1}, {21, BMP_BAD_FILE, 2}, {32, BMP_BAD_FILE, 2}, {33, BMP_DONE, 3},
        {35, BMP_DONE, 3},     {36, BMP_DONE, 3},
    };
    for (const int height : {3, -3}) {
        const Picture picture = make_picture(24, 3, height);
        const std::vector<std::uint8_t> whole = build_bmp(picture.fields);
        const std::size_t pixels_at = whole.size() - picture.fields.pixels.size();
        ASSERT_EQ(picture.fields.pixels.size(), 36u);
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", pixel bytes kept " << cut.pixel_bytes_kept);
            const std::vector<std::uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pixels_at + cut.pixel_bytes_kept));
            ImagePtr image = make_image(5, 4);
            const std::vector<std::uint8_t> before = block_of(image.get());
            EXPECT_EQ(decode_bmp(file, image.get()), cut.code);
            expect_block(image.get(), expected_block(image.get(), before, picture, cut.complete_rows));
        }
    }
}

// Bad files start from one small good file: 8 bits, width 3, height 4 bottom-up, four colours.
// Its colour table is at 54..69, its rows at 70, 74, 78 and 82, each 3 pixel bytes and 1 of padding.
Picture base_picture() { return make_picture(8, 3, 4, 40, 4); }

std::vector<std::uint8_t> base_with(const std::function<void(BmpFields&)>& change) {
    BmpFields fields = base_picture().fields;
    change(fields);
    return build_bmp(fields);
}

std::vector<std::uint8_t> base_patched(std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> file = build_bmp(base_picture().fields);
    put_u32(file, at, value);
    return file;
}

std::vector<std::uint8_t> base_cut(std::size_t size) {
    std::vector<std::uint8_t> file = build_bmp(base_picture().fields);
    file.resize(size);
    return file;
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> file;
    int code;
    std::size_t complete_rows;  // of the base picture, in file order; 0: the image untouched
};

std::vector<BadCase> bad_cases() {
    const auto dims = [](std::int32_t width, std::int32_t height, std::uint16_t bits) {
        return base_with([=](BmpFields& f) {
            f.width = width;
            f.height = height;
            f.bits = bits;
            f.palette.clear();
            f.colours_used = 0;
            if (bits <= 8) f.palette = make_palette(1u << bits);
        });
    };
    const auto colours = [](std::uint16_t bits, std::uint32_t count) {
        return base_with([=](BmpFields& f) {
            f.bits = bits;
            f.colours_used = count;
        });
    };
    return {
        {"empty file", {}, BMP_BAD_FILE, 0},
        {"signature BA", [] {
             std::vector<std::uint8_t> f = build_bmp(base_picture().fields);
             f[1] = 'A';
             return f;
         }(), BMP_BAD_FILE, 0},
        {"signature in lower case", [] {
             std::vector<std::uint8_t> f = build_bmp(base_picture().fields);
             f[0] = 'b';
             f[1] = 'm';
             return f;
         }(), BMP_BAD_FILE, 0},
        // Information header sizes that lie or belong to other formats.
        {"header size 0", base_with([](BmpFields& f) { f.header_size = 0; f.pixel_offset = 70; }), BMP_BAD_FILE, 0},
        {"header size 12 (OS/2)", base_with([](BmpFields& f) { f.header_size = 12; f.pixel_offset = 70; }), BMP_BAD_FILE, 0},
        {"header size 39", base_with([](BmpFields& f) { f.header_size = 39; f.pixel_offset = 70; }), BMP_BAD_FILE, 0},
        {"header size 41", base_with([](BmpFields& f) { f.header_size = 41; f.pixel_offset = 70; }), BMP_BAD_FILE, 0},
        {"header size 56", base_with([](BmpFields& f) { f.header_size = 56; f.pixel_offset = 70; }), BMP_BAD_FILE, 0},
        {"header size 2^32 - 1", base_patched(14, 0xFFFFFFFF), BMP_BAD_FILE, 0},
        {"header size 108 longer than the file", base_patched(14, 108), BMP_BAD_FILE, 0},
        {"header size 124 longer than the file", base_patched(14, 124), BMP_BAD_FILE, 0},
        // Bit depths outside the set, and 15 or 16 bits with the rest of the header bad.
        {"0 bits", dims(3, 4, 0), BMP_BAD_FILE, 0},
        {"2 bits", dims(3, 4, 2), BMP_BAD_FILE, 0},
        {"3 bits", dims(3, 4, 3), BMP_BAD_FILE, 0},
        {"5 bits", dims(3, 4, 5), BMP_BAD_FILE, 0},
        {"64 bits", dims(3, 4, 64), BMP_BAD_FILE, 0},
        {"16 bits", dims(3, 4, 16), BMP_UNSUPPORTED_DEPTH, 0},
        {"16 bits, width 0", dims(0, 4, 16), BMP_BAD_FILE, 0},
        {"16 bits, bit fields", base_with([](BmpFields& f) { f.bits = 16; f.compression = 3; f.palette.clear(); f.colours_used = 0; }), BMP_UNSUPPORTED_DEPTH, 0},
        {"planes 0", base_with([](BmpFields& f) { f.planes = 0; }), BMP_BAD_FILE, 0},
        {"planes 2", base_with([](BmpFields& f) { f.planes = 2; }), BMP_BAD_FILE, 0},
        {"compression 1 (RLE8)", base_with([](BmpFields& f) { f.compression = 1; }), BMP_BAD_FILE, 0},
        {"compression 2 (RLE4)", base_with([](BmpFields& f) { f.compression = 2; }), BMP_BAD_FILE, 0},
        {"compression 3 (bit fields)", base_with([](BmpFields& f) { f.compression = 3; }), BMP_BAD_FILE, 0},
        {"compression 4 (JPEG)", base_with([](BmpFields& f) { f.compression = 4; }), BMP_BAD_FILE, 0},
        // Dimensions.
        {"width 0", dims(0, 4, 8), BMP_BAD_FILE, 0},
        {"height 0", dims(3, 0, 8), BMP_BAD_FILE, 0},
        {"width -3", dims(-3, 4, 8), BMP_BAD_FILE, 0},
        {"width INT32_MIN", dims(INT32_MIN, 4, 8), BMP_BAD_FILE, 0},
        {"height INT32_MIN", dims(3, INT32_MIN, 8), BMP_BAD_FILE, 0},
        {"width 2^31 - 1", dims(INT32_MAX, 4, 8), BMP_BAD_FILE, 0},
        {"height 2^31 - 1", dims(3, INT32_MAX, 8), BMP_BAD_FILE, 0},
        {"height -(2^31 - 1)", dims(3, -INT32_MAX, 8), BMP_BAD_FILE, 0},
        {"both 2^31 - 1 at 32 bits: the product overflows 64 bits", dims(INT32_MAX, INT32_MAX, 32), BMP_BAD_FILE, 0},
        {"width x bits overflows 32 bits", dims(1 << 27, 1, 32), BMP_BAD_FILE, 0},
        {"row bytes x height overflows 32 bits, rows missing", dims(1 << 16, 1 << 16, 32), BMP_BAD_FILE, 0},
        {"2^24 x 2^24 at 32 bits", dims(1 << 24, 1 << 24, 32), BMP_BAD_FILE, 0},
        {"width 2^24 + 1", dims((1 << 24) + 1, 1, 1), BMP_BAD_FILE, 0},
        {"height 2^24 + 1", dims(1, (1 << 24) + 1, 1), BMP_BAD_FILE, 0},
        {"width 2^24, rows missing", dims(1 << 24, 1, 32), BMP_BAD_FILE, 0},
        // Colour tables.
        {"8 bits, 257 colours", colours(8, 257), BMP_BAD_FILE, 0},
        {"8 bits, 2^31 colours", colours(8, 0x80000000), BMP_BAD_FILE, 0},
        {"8 bits, 2^32 - 1 colours", colours(8, 0xFFFFFFFF), BMP_BAD_FILE, 0},
        {"8 bits, 257 colours all in the file", base_with([](BmpFields& f) { f.palette = make_palette(257); f.colours_used = 257; }), BMP_BAD_FILE, 0},
        {"24 bits, 257 colours", colours(24, 257), BMP_BAD_FILE, 0},
        {"24 bits, 257 colours all in the file", base_with([](BmpFields& f) { f.bits = 24; f.palette = make_palette(257); f.colours_used = 257; f.pixels.resize(48); }), BMP_BAD_FILE, 0},
        {"24 bits, 2^32 - 1 colours", colours(24, 0xFFFFFFFF), BMP_BAD_FILE, 0},
        {"all 256 colours, table past the end of the file", colours(8, 0), BMP_BAD_FILE, 0},
        {"table running over the pixel offset", colours(8, 5), BMP_BAD_FILE, 0},
        {"24 bits, skipped table running over the pixel offset", colours(24, 5), BMP_BAD_FILE, 0},
        // Pixel offsets.
        {"pixel offset 0", base_with([](BmpFields& f) { f.pixel_offset = 0; }), BMP_BAD_FILE, 0},
        {"pixel offset 13, in the file header", base_with([](BmpFields& f) { f.pixel_offset = 13; }), BMP_BAD_FILE, 0},
        {"pixel offset 53, in the information header", base_with([](BmpFields& f) { f.pixel_offset = 53; }), BMP_BAD_FILE, 0},
        {"pixel offset 66, in the colour table", base_with([](BmpFields& f) { f.pixel_offset = 66; }), BMP_BAD_FILE, 0},
        {"pixel offset at the end of the file", base_patched(10, 86), BMP_BAD_FILE, 0},
        {"pixel offset past the end of the file", base_patched(10, 1000), BMP_BAD_FILE, 0},
        {"pixel offset 2^32 - 1", base_patched(10, 0xFFFFFFFF), BMP_BAD_FILE, 0},
        // Cuts through every region.
        {"cut after 1 byte", base_cut(1), BMP_BAD_FILE, 0},
        {"cut after the signature", base_cut(2), BMP_BAD_FILE, 0},
        {"cut inside the pixel offset", base_cut(12), BMP_BAD_FILE, 0},
        {"cut after the file header", base_cut(14), BMP_BAD_FILE, 0},
        {"cut inside the header size", base_cut(16), BMP_BAD_FILE, 0},
        {"cut inside the width", base_cut(20), BMP_BAD_FILE, 0},
        {"cut before the colour count", base_cut(46), BMP_BAD_FILE, 0},
        {"cut one byte short of the information header", base_cut(53), BMP_BAD_FILE, 0},
        {"cut after the information header", base_cut(54), BMP_BAD_FILE, 0},
        {"cut inside the colour table", base_cut(61), BMP_BAD_FILE, 0},
        {"cut after the colour table", base_cut(70), BMP_BAD_FILE, 0},
        {"cut inside the first row", base_cut(72), BMP_BAD_FILE, 0},
        {"cut in the first row's padding", base_cut(73), BMP_BAD_FILE, 1},
        {"cut mid-file", base_cut(80), BMP_BAD_FILE, 2},
        {"cut inside the last row", base_cut(84), BMP_BAD_FILE, 3},
        {"cut in the last row's padding", base_cut(85), BMP_DONE, 4},
    };
}

TEST(DecodeBmp, BadFilesGiveTheirCodeAndKeepOnlyCompleteRows) {
    const Picture picture = base_picture();
    ASSERT_EQ(build_bmp(picture.fields).size(), 86u);
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        ImagePtr image = make_image(3, 4);
        const std::vector<std::uint8_t> before = block_of(image.get());
        EXPECT_EQ(decode_bmp(c.file, image.get()), c.code);
        expect_block(image.get(), expected_block(image.get(), before, picture, c.complete_rows));
    }
}

// Files on disk, in a directory of their own that is removed afterwards.
class LoadBmp : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("lightdemo_bmp_test_" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    static Text name(const std::string& path) { return Text::owning(path); }

    fs::path dir_;
};

TEST_F(LoadBmp, ReadsARelativeNameFromTheWorkingDirectory) {
    const Picture picture = make_picture(24, 5, 3);
    write("picture.bmp", build_bmp(picture.fields));
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    ImagePtr image = make_image(6, 4);
    const std::vector<std::uint8_t> before = block_of(image.get());
    const int code = load_bmp(literal_text("picture.bmp", 11), image.get());
    fs::current_path(previous);

    EXPECT_EQ(code, BMP_DONE);
    expect_block(image.get(), expected_block(image.get(), before, picture, 3));
}

TEST_F(LoadBmp, NamesThatDoNotOpenTouchNothing) {
    const std::string good = write("good.bmp", build_bmp(make_picture(24, 2, 2).fields));
    ImagePtr image = make_image(2, 2);
    const std::vector<std::uint8_t> before = block_of(image.get());

    EXPECT_EQ(load_bmp(name((dir_ / "missing.bmp").string()), image.get()), BMP_NOT_OPENED);
    EXPECT_EQ(load_bmp(name(dir_.string()), image.get()), BMP_NOT_OPENED);
    EXPECT_EQ(load_bmp(Text(), image.get()), BMP_NOT_OPENED);
    // Up to the NUL this names a good file, which must not be what is read.
    EXPECT_EQ(load_bmp(name(good + std::string("\0.txt", 5)), image.get()), BMP_NOT_OPENED);
    expect_block(image.get(), before);

    EXPECT_EQ(load_bmp(name(good), nullptr), BMP_NOT_OPENED);
    image->type_tag = 0;
    EXPECT_EQ(load_bmp(name(good), image.get()), BMP_NOT_OPENED);
    image->type_tag = IMAGE_TYPE_TAG;
    expect_block(image.get(), before);
}

TEST_F(LoadBmp, BadAndOversizedFilesGiveBadFileAndTouchNothing) {
    ImagePtr image = make_image(2, 2);
    const std::vector<std::uint8_t> before = block_of(image.get());
    EXPECT_EQ(load_bmp(name(write("empty.bmp", {})), image.get()), BMP_BAD_FILE);
    EXPECT_EQ(load_bmp(name(write("text.bmp", {'h', 'e', 'l', 'l', 'o'})), image.get()), BMP_BAD_FILE);

    // A good picture followed by zeros up to one byte over the limit (sparse where possible).
    const std::string huge = write("huge.bmp", build_bmp(make_picture(24, 2, 2).fields));
    fs::resize_file(huge, MAX_BMP_FILE_BYTES + 1);
    EXPECT_EQ(load_bmp(name(huge), image.get()), BMP_BAD_FILE);
    expect_block(image.get(), before);
}

// Pixels outside the width × height the file's header claims never change, whatever the code.
void expect_outside_untouched(const Image* image, const std::vector<std::uint8_t>& before,
                              const std::vector<std::uint8_t>& file) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (file.size() >= 26) {
        const auto i32 = [&](std::size_t at) {
            const std::uint32_t word = std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
                                       std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
            return word < 0x80000000u ? std::int64_t{word} : std::int64_t{word} - (std::int64_t{1} << 32);
        };
        width = i32(18);
        height = i32(22) < 0 ? -i32(22) : i32(22);
    }
    const std::vector<std::uint8_t> after = block_of(image);
    for (std::size_t y = 0; y < image->height; ++y) {
        for (std::size_t x = 0; x < image->pitch / 4; ++x) {
            if (x < image->width && std::int64_t(x) < width && std::int64_t(y) < height) continue;
            const std::size_t at = sizeof(Image) + y * image->pitch + x * 4;
            ASSERT_EQ(word_at(after, at), word_at(before, at)) << "word " << x << " of row " << y << " changed";
        }
    }
}

// Files the fuzzer once found faults with, replayed with the fuzz target's checks.
fs::path regression_dir() {
    if (const char* env = std::getenv("LIGHTDEMO_SOURCE_DIR"); env != nullptr && *env != '\0')
        return fs::path(env) / "fuzz" / "regressions" / "bmp";
#ifdef LIGHTDEMO_SOURCE_DIR
    return fs::path(LIGHTDEMO_SOURCE_DIR) / "fuzz" / "regressions" / "bmp";
#else
    return fs::path(__FILE__).parent_path().parent_path() / "fuzz" / "regressions" / "bmp";
#endif
}

TEST(DecodeBmp, FuzzRegressionsStayFixed) {
    const fs::path dir = regression_dir();
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is absent";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [width, height] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{40, 3}}) {
            ImagePtr image = make_image(width, height);
            const std::vector<std::uint8_t> before = block_of(image.get());
            const int code = decode_bmp(file, image.get());
            EXPECT_TRUE(code == BMP_DONE || code == BMP_UNSUPPORTED_DEPTH || code == BMP_BAD_FILE) << code;
            EXPECT_EQ(std::memcmp(block_of(image.get()).data(), before.data(), sizeof(Image)), 0) << "image header changed";
            if (code == BMP_UNSUPPORTED_DEPTH) expect_block(image.get(), before);
            if (code == BMP_DONE || code == BMP_BAD_FILE) expect_outside_untouched(image.get(), before, file);
        }
    }
}

}  // namespace
