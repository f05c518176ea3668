// Which window side the Linux build opens its window with, from the environment.

#include "platform/linux/window_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/demo_program.h"
#include "testing/temp_folder.h"

namespace {

struct ChoiceCase {
    const char* asked;
    const char* sdl_video_driver;
    const char* wayland_display;
    const char* wayland_socket;
    WindowSystem system;
    const char* what;
};

TEST(WindowChoice, TheProgramsVariableThenSdlsThenWaylandsDisplay) {
    const ChoiceCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, WindowSystem::sdl, "no display named: SDL looks for X"},
        {nullptr, nullptr, "wayland-0", nullptr, WindowSystem::wayland_else_sdl, "a Wayland display"},
        {nullptr, nullptr, nullptr, "3", WindowSystem::wayland_else_sdl, "a Wayland socket handed down"},
        {nullptr, nullptr, "", "", WindowSystem::sdl, "empty values name nothing"},
        {nullptr, "dummy", "wayland-0", nullptr, WindowSystem::sdl, "SDL_VIDEODRIVER asks SDL for its driver"},
        {"", nullptr, "wayland-0", nullptr, WindowSystem::wayland_else_sdl, "an empty variable asks for nothing"},
        {"wayland", "x11", nullptr, nullptr, WindowSystem::wayland, "the program's variable wins"},
        {"x11", nullptr, "wayland-0", nullptr, WindowSystem::x11, "X asked for beside a Wayland display"},
    };
    for (const ChoiceCase& c : cases) {
        const WindowChoice choice = choose_window_system(c.asked, c.sdl_video_driver, c.wayland_display, c.wayland_socket);
        EXPECT_EQ(choice.system, c.system) << c.what;
        EXPECT_EQ(choice.failure, "") << c.what;
    }
}

TEST(WindowChoice, AnUnknownSystemIsAFailureThatNamesTheChoices) {
    for (const char* asked : {"X11", "Wayland", "sdl", "x11;rm -rf /"}) {
        const WindowChoice choice = choose_window_system(asked, nullptr, "wayland-0", nullptr);
        EXPECT_NE(choice.failure.find("LIGHTDEMO_WINDOW"), std::string::npos) << asked;
        EXPECT_NE(choice.failure.find("wayland or x11"), std::string::npos) << asked;
        // The value itself is not repeated: it may hold anything.
        EXPECT_EQ(choice.failure.find(asked), std::string::npos) << asked;
    }
}

// The built demo, asked for a window it cannot have, says why in one line and ends.
TEST(WindowChoice, TheDemoSaysInOneLineWhyTheWindowItWasAskedForCannotOpen) {
    const TempFolder runtime("window-choice-");
    struct Asked {
        std::vector<std::string> environment;
        const char* said;
    };
    const Asked cases[] = {
        {{"LIGHTDEMO_WINDOW=wayland", "XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=nobody-here"},
         "no Wayland compositor answers"},
        {{"LIGHTDEMO_WINDOW=mir"}, "it can be wayland or x11"},
    };
    for (const Asked& asked : cases) {
        const FinishedProgram run = run_demo_without_display({}, asked.environment);
        EXPECT_EQ(run.exit_code, 1) << asked.said;
        EXPECT_NE(run.err.find(asked.said), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
