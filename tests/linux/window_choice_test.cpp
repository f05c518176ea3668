// Which window side the Linux build opens its window with, from the environment.

#include "platform/linux/window_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/demo_program.h"
#include "testing/temp_folder.h"

namespace {

// Checks how four environment values lead to a window system, a replacement for SDL_VIDEODRIVER,
// or a failure text. The two table tests pass the values to choose_window_system as arguments,
// with null for an unset variable, rather than setting them in the process's environment, and
// compare the returned fields. The last test runs the built demo as a program of its own and
// judges it by its exit code and what it wrote to standard error.
struct ChoiceCase {
    const char* asked;
    const char* sdl_video_driver;
    const char* wayland_display;
    const char* wayland_socket;
    WindowSystem system;
    const char* sdl_given;  // what SDL_VIDEODRIVER becomes should SDL open the window; "" for as it is
    const char* what;
};

TEST(WindowChoice, TheProgramsVariableThenSdlsThenWaylandsDisplay) {
    // The rows pin the precedence. With "x11" asked, "wayland" in SDL's variable and "wayland-0"
    // as the display, the first wins and the system is x11, yet SDL's value must still be replaced
    // by "x11".
    const ChoiceCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, WindowSystem::sdl, "", "no display named: SDL on X"},
        {nullptr, nullptr, "wayland-0", nullptr, WindowSystem::wayland_else_x11, "", "a Wayland display"},
        {nullptr, nullptr, nullptr, "3", WindowSystem::wayland_else_x11, "", "a Wayland socket handed down"},
        {nullptr, nullptr, "", "", WindowSystem::sdl, "", "empty values name nothing"},
        {nullptr, "dummy", "wayland-0", nullptr, WindowSystem::sdl, "", "SDL_VIDEODRIVER asks SDL for its driver"},
        {nullptr, "x11", "wayland-0", nullptr, WindowSystem::sdl, "", "SDL asked for X beside a Wayland display"},
        {nullptr, "wayland", nullptr, nullptr, WindowSystem::wayland, "x11", "SDL asked for Wayland: the program's own side"},
        {nullptr, "wayland", "wayland-0", nullptr, WindowSystem::wayland, "x11", "SDL asked for Wayland beside its display"},
        {nullptr, "wayland,x11", "wayland-0", nullptr, WindowSystem::wayland_else_x11, "x11", "Wayland, then X, from SDL's list"},
        {nullptr, "x11,wayland", nullptr, nullptr, WindowSystem::wayland_else_x11, "x11", "a list naming both, either way round"},
        {nullptr, "waylandx", "wayland-0", nullptr, WindowSystem::sdl, "", "a name that only begins with wayland"},
        {"", nullptr, "wayland-0", nullptr, WindowSystem::wayland_else_x11, "", "an empty variable asks for nothing"},
        {"wayland", "x11", nullptr, nullptr, WindowSystem::wayland, "", "the program's variable wins"},
        {"x11", nullptr, "wayland-0", nullptr, WindowSystem::x11, "", "X asked for beside a Wayland display"},
        {"x11", "wayland", "wayland-0", nullptr, WindowSystem::x11, "x11", "X asked for over SDL's Wayland"},
    };
    for (const ChoiceCase& c : cases) {
        const WindowChoice choice = choose_window_system(c.asked, c.sdl_video_driver, c.wayland_display, c.wayland_socket);
        EXPECT_EQ(choice.system, c.system) << c.what;
        // An empty failure means the choice succeeded, so an unset or empty variable must not be
        // reported as an unknown system.
        EXPECT_EQ(choice.failure, "") << c.what;
        // Whatever opens, SDL's own Wayland driver never does.
        EXPECT_EQ(choice.sdl_video_driver, c.sdl_given) << c.what;
    }
}

TEST(WindowChoice, AnUnknownSystemIsAFailureThatShowsItEscapedAndCutShort) {
    struct Unknown {
        const char* asked;
        const char* shown;
    };
    // The last value has 36 characters: the first 24, up to "n", are kept and three dots stand for
    // the rest. Quotes and backslashes gain a backslash, while control and non-ASCII bytes are
    // each written as \x and two hex digits.
    const Unknown cases[] = {
        {"X11", "(\"X11\")"},
        {"sdl", "(\"sdl\")"},
        {"x11;rm -rf /", "(\"x11;rm -rf /\")"},
        {"a\"b\\c", "(\"a\\\"b\\\\c\")"},
        {"\x1B[2J\n\xC3\xA9", "(\"\\x1B[2J\\x0A\\xC3\\xA9\")"},
        {"0123456789abcdefghijklmnopqrstuvwxyz", "(\"0123456789abcdefghijklmn...\")"},
    };
    for (const Unknown& c : cases) {
        // A Wayland display is named here, so a fallback to it in place of the failure would show.
        const WindowChoice choice = choose_window_system(c.asked, nullptr, "wayland-0", nullptr);
        EXPECT_EQ(choice.failure, std::string("LIGHTDEMO_WINDOW asks for a window system this program does not know ") + c.shown +
                                      "; it can be wayland or x11")
            << c.asked;
    }
}

// The built demo, asked for a window it cannot have, says why in one line and ends.
TEST(WindowChoice, TheDemoSaysInOneLineWhyTheWindowItWasAskedForCannotOpen) {
    const TempFolder runtime("window-choice-");
    struct Asked {
        std::vector<std::string> environment;
        const char* said;
    };
    // The first case gets past the choice and fails on connecting, since WAYLAND_DISPLAY names a
    // socket looked up in the test's own folder. The second already fails at the choice.
    const Asked cases[] = {
        {{"LIGHTDEMO_WINDOW=wayland", "XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=nobody-here"},
         "no Wayland compositor answers"},
        {{"LIGHTDEMO_WINDOW=mir"}, "it can be wayland or x11"},
    };
    for (const Asked& asked : cases) {
        const FinishedProgram run = run_demo_without_display({}, asked.environment);
        EXPECT_EQ(run.exit_code, 1) << asked.said;
        EXPECT_NE(run.err.find(asked.said), std::string::npos) << run.err;
        // Counting newlines catches both a second message and a line left without its end.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
