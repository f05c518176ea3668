// The built demo in a real window under a private Xvfb, with a good, a missing and a cut ow.bmp:
// what it prints on standard error, and that the run goes on to the usual exit through Escape.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/bmp_layout.h"
#include "testing/temp_folder.h"
#include "testing/x11_session.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
    int exit_code = -1;  // −1: it did not end through Escape in time, or not normally
    std::string err;
};

// Runs the built demo in `directory` on the session's display with its standard error captured,
// holds Escape in its window until it ends, and gives its exit code and what it printed. The key
// goes to the window found by the program's process id; a press that a window re-created in the
// meantime missed is made again after a while, until the program ends or the time is up.
Finished run_until_escape(X11Session& x, const std::string& directory) {
    Finished finished;
    const pid_t pid = x.start_program(LIGHTDEMO_BINARY_DIR "/demo/lightdemo", directory, {}, {}, ChildOutput::capture);
    if (pid <= 0) return finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (!x.has_ended(pid) && std::chrono::steady_clock::now() < deadline) {
        x.xdotool({"search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", ".",
                   "windowfocus", "--sync", "keydown", "Escape"});
        const auto retry = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!x.has_ended(pid) && std::chrono::steady_clock::now() < retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        x.xdotool({"keyup", "Escape"});
    }
    // Killed now if it still runs.
    finished.exit_code = x.wait_for_exit(pid, std::chrono::seconds(0));
    finished.err = x.program_err(pid);
    return finished;
}

class BackgroundInX11 : public testing::Test {
protected:
    // Runs the demo in the folder on a display of its own, to its exit through Escape, which must
    // be the usual one, with `err` as all it printed on standard error.
    void expect_run_printing(const std::string& err) {
        X11Session x;
        ASSERT_TRUE(x.started()) << "Xvfb did not start";
        const Finished run = run_until_escape(x, folder_.path().string());
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, err);
    }

    TempFolder folder_{"lightdemo_background_x11_"};
};

TEST_F(BackgroundInX11, GoodPicturePrintsNothing) {
    ASSERT_TRUE(fs::exists(LIGHTDEMO_BINARY_DIR "/ow.bmp")) << "the build makes ow.bmp";
    fs::copy_file(LIGHTDEMO_BINARY_DIR "/ow.bmp", folder_.path() / "ow.bmp");
    expect_run_printing("");
}

TEST_F(BackgroundInX11, MissingPictureIsNamedOnOneLine) {
    expect_run_printing("lightdemo: ow.bmp: no such file; the background stays magenta\n");
}

TEST_F(BackgroundInX11, CutPictureSaysWhereItEnds) {
    // The build's picture, 800 × 600 at 24 bits bottom-up, cut five bytes into its 170th row.
    std::ifstream in(LIGHTDEMO_BINARY_DIR "/ow.bmp", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), BMP_HEADERS_SIZE);
    const std::size_t pixels_at = read_u32(bytes.data(), bytes.size(), BMP_PIXEL_OFFSET_AT);
    ASSERT_EQ(bytes.size(), pixels_at + 2400 * 600) << "800 × 600 at 24 bits";
    bytes.resize(pixels_at + 2400 * 169 + 5);
    folder_.write("ow.bmp", bytes);
    expect_run_printing("lightdemo: ow.bmp: the file ends inside row 170 of 600; rows read are shown, the rest stays magenta\n");
}

}  // namespace
