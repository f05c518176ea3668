// The line the demo prints when ow.bmp cannot be used, for pictures on disk read as the demo
// reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/background.h"
#include "platform/bmp.h"
#include "testing/bmp_builder.h"
#include "testing/bmp_layout.h"
#include "testing/temp_folder.h"

namespace {

// The demo's line for pictures on disk, read as the demo reads them.
class BackgroundMessage : public testing::Test {
protected:
    std::string write(const std::vector<std::uint8_t>& bytes) { return folder_.write("ow.bmp", bytes); }
    // The line for the file at `path`, shown as ow.bmp.
    std::string message_for(const std::string& path) {
        OwnedImage image(allocate_image(800, 600));
        return background_message("lightdemo", "ow.bmp", load_bmp_with_reason(Text::owning(path), image.get()));
    }

    TempFolder folder_{"lightdemo_background_test_"};
};

// A 24-bit 800 × 600 picture, bottom-up: 2400 bytes a row, its rows right after both headers.
std::vector<std::uint8_t> full_picture() {
    BmpFields fields;
    fields.width = 800;
    fields.height = 600;
    fields.pixels.assign(2400 * 600, 0x5A);
    return build_bmp(fields);
}

TEST_F(BackgroundMessage, MissingCutUnsupportedAndGoodFiles) {
    EXPECT_EQ(message_for((folder_.path() / "ow.bmp").string()), "lightdemo: ow.bmp: no such file; the background stays magenta");

    std::vector<std::uint8_t> file = full_picture();
    EXPECT_EQ(message_for(write(file)), "");

    file.resize(BMP_HEADERS_SIZE + 2400 * 169 + 5);
    EXPECT_EQ(message_for(write(file)),
              "lightdemo: ow.bmp: the file ends inside row 170 of 600; rows read are shown, the rest stays magenta");
    file.resize(30);
    EXPECT_EQ(message_for(write(file)),
              "lightdemo: ow.bmp: the file ends inside the information header; the background stays magenta");

    BmpFields sixteen;
    sixteen.bits = 16;
    sixteen.pixels.assign(4, 0);
    EXPECT_EQ(message_for(write(build_bmp(sixteen))),
              "lightdemo: ow.bmp: 16-bit pixels are not supported; the background stays magenta");
    BmpFields rle;
    rle.compression = 1;
    rle.pixels.assign(4, 0);
    EXPECT_EQ(message_for(write(build_bmp(rle))),
              "lightdemo: ow.bmp: compression 1 (RLE) is not supported; the background stays magenta");
}

// A cut picture whose complete rows all fall below the image shows none of them.
TEST_F(BackgroundMessage, RowsOutsideTheImageAreNotShown) {
    BmpFields fields;
    fields.width = 1;
    fields.height = 700;  // bottom-up: the first 100 rows in the file lie below an image of 600
    fields.pixels.assign(4 * 50 + 2, 0x11);
    OwnedImage image(allocate_image(800, 600));
    const BmpResult result = decode_bmp_with_reason(build_bmp(fields), image.get());
    EXPECT_EQ(result.code, BMP_BAD_FILE);
    EXPECT_EQ(result.rows_written, 0u);
    EXPECT_EQ(background_message("lightdemo", "ow.bmp", result),
              "lightdemo: ow.bmp: the file ends inside row 51 of 700; the background stays magenta");
}

}  // namespace
