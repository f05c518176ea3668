// The Windows build's demo, lightdemo.exe, under Wine in a real X window: found by its process
// id, driven by XTEST key events, checked against the scene model drawn here.
//
// Each case runs the program in a copy of the Windows build's Wine prefix, with a Wine server of
// its own: programs of one server share one desktop, where the window in front takes the
// keyboard of every other, whatever display each is on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/screen.h"
#include "testing/child_process.h"
#include "testing/demo_window.h"
#include "testing/scene_model.h"
#include "testing/temp_folder.h"
#include "testing/x11_session.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = DemoWindowTest::WIDTH;
constexpr int HEIGHT = DemoWindowTest::HEIGHT;
constexpr std::uint32_t GREEN = 0x00FF00;
constexpr std::uint32_t RED = 0xFF0000;
constexpr std::uint32_t CYAN = 0x00FFFF;

const fs::path windows_build = LIGHTDEMO_WINDOWS_BUILD_DIR;
const fs::path wine_run = LIGHTDEMO_SOURCE_DIR "/tools/wine-run.sh";

std::string quoted(const fs::path& path) { return shell_quoted(path.string()); }

std::vector<char> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class DemoUnderWine : public DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(windows_build / "demo" / "lightdemo.exe")) << "the Windows build is in " << windows_build;
        ASSERT_TRUE(x_.started()) << "Xvfb did not start";
        // The scene model reads ow.bmp from the working directory, as the program does.
        fs::current_path(windows_build);
        ASSERT_TRUE(open_screen(WIDTH, HEIGHT, 32)) << screen_failure_reason();
        model_ = std::make_unique<SceneModel>();

        ASSERT_EQ(std::system(("bash " + quoted(wine_run) + " --copy " + quoted(windows_build / "wine-prefix") + " " + quoted(prefix_)).c_str()), 0);
        demo_ = x_.start_program(wine_run.string(), windows_build.string(), {}, {prefix_.string(), "demo/lightdemo.exe"});
        ASSERT_GT(demo_, 0);
        window_ = x_.wait_for_program_window(demo_, std::chrono::seconds(90));
        ASSERT_NE(window_, 0u) << "the demo's window did not settle: " << x_.report(demo_);
        ASSERT_TRUE(x_.focus(window_)) << x_.report(demo_);
    }

    void TearDown() override {
        if (demo_ > 0) x_.wait_for_exit(demo_, std::chrono::seconds(0));
        std::system(("bash " + quoted(wine_run) + " --stop " + quoted(prefix_)).c_str());
        model_.reset();
        close_screen();
    }

    std::vector<std::uint32_t> scene(std::uint32_t colour, bool on) {
        UserLightSettings user;
        user.colour = colour;
        user.on = on;
        std::vector<std::uint32_t> frame = model_->frame(user, overlay_texts(user, 0));
        for (std::uint32_t& pixel : frame) pixel &= 0x00FFFFFF;
        return frame;
    }

    // What the window's close button sends: WM_DELETE_WINDOW, through the server, before any
    // key pressed after it.
    void request_close() { ASSERT_TRUE(x_.send_close_request(window_)) << x_.report(demo_); }

    // The window found at the start is the one still shown; Escape then ends the demo with 0.
    void end_with_escape() {
        EXPECT_EQ(x_.program_windows(demo_), std::vector<unsigned long>{window_}) << x_.report(demo_);
        keys({"keydown", "Escape", "sleep", "0.3", "keyup", "Escape"});
        EXPECT_EQ(x_.wait_for_exit(demo_, std::chrono::seconds(60)), 0) << x_.report(demo_);
        demo_ = -1;
    }

    TempFolder folder_{"lightdemo_wine_"};
    fs::path prefix_ = folder_.path() / "prefix";
    std::unique_ptr<SceneModel> model_;
};

TEST_F(DemoUnderWine, LitSceneKeysCloseRequestAndExit) {
    EXPECT_EQ(file_bytes(windows_build / "ow.bmp"), file_bytes(LIGHTDEMO_BINARY_DIR "/ow.bmp")) << "both builds make one picture";
    const std::vector<std::uint32_t> away = scene(GREEN, false);
    expect_scene(scene(RED, true), "the start-up frame, the user light red");

    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(scene(GREEN, true), "the green user light");

    // Right held moves the light away; Home held with it brings it back for every pass.
    keys({"keydown", "Right"});
    expect_scene(away, "the frame with the user light moved away");
    keys({"keydown", "Home"});
    expect_scene(scene(GREEN, true), "the user light back home");
    // Keypad 7 is Home's twin: while it is held, letting go of grey Home keeps the light home.
    // The Enter after the release shows a frame drawn once the release was taken in.
    keys({"keydown", "KP_Home", "sleep", "0.2", "keyup", "Home", "sleep", "0.2", "keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(scene(RED, true), "the red light kept home by keypad 7");
    keys({"keyup", "Right", "sleep", "0.2", "keyup", "KP_Home"});

    keys({"keydown", "space", "sleep", "0.2", "keyup", "space"});
    expect_scene(scene(RED, false), "the frame with the user light off");
    keys({"keydown", "space", "sleep", "0.2", "keyup", "space"});
    expect_scene(scene(RED, true), "the user light switched on again");

    // The close request leaves the program running: the key after it still acts.
    request_close();
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(scene(CYAN, true), "the next colour after the close request");
    end_with_escape();
}

// While Space is held the demo draws nothing; a window put over it and taken away must leave
// the last frame shown again.
TEST_F(DemoUnderWine, ExposeDuringASpaceWaitShowsTheLastFrame) {
    expect_scene(scene(RED, true), "the start-up frame");
    keys({"keydown", "space"});
    // The frame-rate line changes every second while passes run, so a window that shows the
    // same pixels for 1.2 s belongs to a demo that waits for the release.
    EXPECT_EQ(x_.shows_again_after_cover(window_, WIDTH, HEIGHT, std::chrono::milliseconds(1200), std::chrono::seconds(60)), 0)
        << "pixels that differ from the frame shown before the cover (-1: the demo went on drawing with Space held); "
        << x_.report(demo_);

    keys({"keyup", "space"});
    expect_scene(scene(RED, false), "the frame with the user light off");
    end_with_escape();
}

// With no display Wine opens no window: the one line and exit code of every other build.
TEST(DemoUnderWineWithoutDisplay, SaysWhyOnOneLineAndFails) {
    const TempFolder folder("lightdemo_wine_");
    const fs::path err = folder.path() / "err.txt";
    const std::string command = "cd " + quoted(windows_build) + " && env -u DISPLAY -u WAYLAND_DISPLAY bash " + quoted(wine_run) +
                                " --private " + quoted(windows_build / "wine-prefix") + " demo/lightdemo.exe >/dev/null 2>" + quoted(err);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::vector<char> bytes = file_bytes(err);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("lightdemo: cannot open the window: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
}

}  // namespace
