// The demo's command line through the built program, run with no display: every answer must come
// before a window is asked for. And the line the demo prints when ow.bmp cannot be used.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "demo/background.h"
#include "platform/bmp.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/demo_program.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, HelpNamesWhatIsShownTheKeysAndThePictureWithoutOpeningAWindow) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const FinishedProgram run = run_demo_without_display({option});
        // Without a display a window would have failed with code 1 and its line on stderr.
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("usage: lightdemo [--help | -h | --version]\n", 0), 0u) << run.out;
        for (const char* part : {"two soft point lights", "frame rate", "Arrow keys", "Home", "Page Up", "A, Z", "Space",
                                 "Enter", "Escape", "ow.bmp in the working directory", "bit fields", "magenta"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
    }
    EXPECT_EQ(run_demo_without_display({"-h"}).out, run_demo_without_display({"--help"}).out);
    EXPECT_EQ(run_demo_without_display({"--version", "--help"}).out, run_demo_without_display({"--help"}).out);
}

TEST(CommandLine, VersionGivesTheNameAndTheProjectVersion) {
    const FinishedProgram run = run_demo_without_display({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_match(run.out, std::regex("lightdemo [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
}

TEST(CommandLine, AnyOtherArgumentIsNamedOnOneLineWithTheUsage) {
    const struct {
        std::vector<std::string> arguments;
        const char* shown;
    } cases[] = {
        {{"--fullscreen"}, "'--fullscreen'"},
        {{"-x"}, "'-x'"},
        {{"help"}, "'help'"},
        {{"--help=yes"}, "'--help=yes'"},
        {{"-hv"}, "'-hv'"},
        {{"--vers"}, "'--vers'"},
        {{"--"}, "'--'"},
        {{""}, "''"},
        {{"ow.bmp"}, "'ow.bmp'"},
        // A mistake next to a good option is still reported, and only the first one.
        {{"--help", "--bogus", "--other"}, "'--bogus'"},
        {{"--version", "-v"}, "'-v'"},
        // Control bytes, quotes and backslashes cannot break the line or fake its end.
        {{"two\nlines"}, "'two\\x0Alines'"},
        {{"it's\\"}, "'it\\x27s\\x5C'"},
        {{"\x1b[31mred"}, "'\\x1B[31mred'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const FinishedProgram run = run_demo_without_display(c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("lightdemo: unknown argument ") + c.shown +
                               "; usage: lightdemo [--help | -h | --version]\n");
    }
}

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

// A 24-bit 800 × 600 picture, bottom-up: 2400 bytes a row, its rows from byte 54.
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

    file.resize(54 + 2400 * 169 + 5);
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
