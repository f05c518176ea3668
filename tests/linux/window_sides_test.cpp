// Which window sides the Linux build tries to open its window with, from the environment.

#include "platform/linux/window_sides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/demo_program.h"
#include "testing/temp_folder.h"

namespace {

// The environment of one case: LIGHTDEMO_WINDOW, SDL_VIDEODRIVER, WAYLAND_DISPLAY and
// WAYLAND_SOCKET, null when unset.
struct Variables {
    // The rows below fill these fields by position, and all four have the same type, so reordering
    // them would still compile but hand the values to the wrong variables.
    const char* asked;
    const char* sdl_video_driver;
    const char* wayland_display;
    const char* wayland_socket;
};

// Answers the lookups of window_sides_to_try from the given values, so a case neither reads nor
// changes the real environment. The lambda holds only a reference to the values, which may be a
// temporary of the caller's, so the lookup must not be used after this call.
SidesToTry sides_for(const Variables& variables) {
    return window_sides_to_try([&variables](const char* name) -> const char* {
        // Wrapped in a string_view so that == compares the characters; on two const char* it would
        // compare addresses.
        const std::string_view asked(name);
        if (asked == "LIGHTDEMO_WINDOW") return variables.asked;
        if (asked == "SDL_VIDEODRIVER") return variables.sdl_video_driver;
        if (asked == "WAYLAND_DISPLAY") return variables.wayland_display;
        if (asked == "WAYLAND_SOCKET") return variables.wayland_socket;
        // A variable not listed above fails the test instead of passing as unset, so a side that
        // starts to read another one needs a field and a branch here.
        ADD_FAILURE() << "a side read " << name;
        return nullptr;
    });
}

// Joins the names with single spaces in the order the sides are tried, so one string comparison
// checks both which sides there are and their order: Wayland then X gives "wayland x11", and no
// sides give an empty string.
std::string names_of(const SidesToTry& to_try) {
    std::string names;
    for (const LinuxWindowSide* side : to_try.sides) {
        if (!names.empty()) names += ' ';
        names += side->name;
    }
    return names;
}

TEST(WindowSides, TheProgramsVariableThenSdlsThenWaylandsDisplay) {
    struct Case {
        Variables variables;
        const char* tried;      // the sides tried, in order
        // Depends on SDL_VIDEODRIVER alone, so it can be "x11" even in a row where Wayland is the
        // only side tried.
        const char* sdl_given;  // what SDL_VIDEODRIVER becomes should SDL open the window; null for as it is
        const char* what;
    };
    // The order within SDL's list does not matter: "x11,wayland" gives "wayland x11" just as
    // "wayland,x11" does. Names must match whole, so "waylandx" leaves only x11, even beside a
    // Wayland display.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, "x11", nullptr, "no display named: SDL on X"},
        {{nullptr, nullptr, "wayland-0", nullptr}, "wayland x11", nullptr, "a Wayland display"},
        {{nullptr, nullptr, nullptr, "3"}, "wayland x11", nullptr, "a Wayland socket handed down"},
        {{nullptr, nullptr, "", ""}, "x11", nullptr, "empty values name nothing"},
        {{nullptr, "dummy", "wayland-0", nullptr}, "x11", nullptr, "SDL_VIDEODRIVER asks SDL for its driver"},
        {{nullptr, "x11", "wayland-0", nullptr}, "x11", nullptr, "SDL asked for X beside a Wayland display"},
        {{nullptr, "wayland", nullptr, nullptr}, "wayland", "x11", "SDL asked for Wayland: the program's own side"},
        {{nullptr, "wayland", "wayland-0", nullptr}, "wayland", "x11", "SDL asked for Wayland beside its display"},
        {{nullptr, "wayland,x11", "wayland-0", nullptr}, "wayland x11", "x11", "Wayland, then X, from SDL's list"},
        {{nullptr, "x11,wayland", nullptr, nullptr}, "wayland x11", "x11", "a list naming both, either way round"},
        {{nullptr, "waylandx", "wayland-0", nullptr}, "x11", nullptr, "a name that only begins with wayland"},
        {{"", nullptr, "wayland-0", nullptr}, "wayland x11", nullptr, "an empty variable asks for nothing"},
        {{"wayland", "x11", nullptr, nullptr}, "wayland", nullptr, "the program's variable wins"},
        {{"x11", nullptr, "wayland-0", nullptr}, "x11", nullptr, "X asked for beside a Wayland display"},
        {{"x11", "wayland", "wayland-0", nullptr}, "x11", "x11", "X asked for over SDL's Wayland"},
    };
    for (const Case& c : cases) {
        const SidesToTry to_try = sides_for(c.variables);
        EXPECT_EQ(names_of(to_try), c.tried) << c.what;
        EXPECT_EQ(to_try.failure, "") << c.what;
        // Whatever opens, SDL's own Wayland driver never does.
        const char* given = sdl_drivers_for_x(c.variables.sdl_video_driver);
        // Null on both sides becomes the same words, so "leave it alone" matches only itself, and
        // a mismatch prints as readable text.
        EXPECT_STREQ(given != nullptr ? given : "(as it is)", c.sdl_given != nullptr ? c.sdl_given : "(as it is)") << c.what;
    }
}

TEST(WindowSides, AnUnknownSystemIsAFailureThatShowsItEscapedAndCutShort) {
    // What LIGHTDEMO_WINDOW asks for, and how the failure shows it.
    const std::pair<const char*, const char*> cases[] = {
        {"X11", "(\"X11\")"},
        {"sdl", "(\"sdl\")"},
        {"x11;rm -rf /", "(\"x11;rm -rf /\")"},
        {"a\"b\\c", "(\"a\\\"b\\\\c\")"},
        {"\x1B[2J\n\xC3\xA9", "(\"\\x1B[2J\\x0A\\xC3\\xA9\")"},
        {"0123456789abcdefghijklmnopqrstuvwxyz", "(\"0123456789abcdefghijklmn...\")"},
    };
    for (const auto& [asked, shown] : cases) {
        // The display is set on purpose: without the failure it would give sides to try, so the
        // empty list checked next shows that an unknown name does not fall back to it.
        const SidesToTry to_try = sides_for({asked, nullptr, "wayland-0", nullptr});
        EXPECT_TRUE(to_try.sides.empty()) << asked;
        EXPECT_EQ(to_try.failure, std::string("LIGHTDEMO_WINDOW asks for a window system this program does not know ") + shown +
                                      "; it can be wayland or x11")
            << asked;
    }
}

// What the program says when the sides it tried all failed: each side's reason, in order.
TEST(WindowSides, AFailureOfEverySideTriedSaysEachReasonInOrder) {
    struct Case {
        // In the order the sides were tried, each with the reason it gave.
        std::vector<std::pair<const LinuxWindowSide*, std::string>> failures;
        const char* said;
    };
    // The X side's reason stands as it is, while Wayland's gets "no Wayland window" in front. That
    // reason follows a colon when it stands alone and goes into parentheses when X's reason comes
    // after it.
    const Case cases[] = {
        {{{&wayland_window_side, "no Wayland compositor answers"}}, "no Wayland window: no Wayland compositor answers"},
        {{{&x11_window_side, "no video: x11 not available"}}, "no video: x11 not available"},
        {{{&wayland_window_side, "no Wayland compositor answers"}, {&x11_window_side, "no video: x11 not available"}},
         "no Wayland window (no Wayland compositor answers), and no video: x11 not available"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of_sides(c.failures), c.said);
}

// The built demo, asked for a window it cannot have, says why in one line and ends.
TEST(WindowSides, TheDemoSaysInOneLineWhyTheWindowItWasAskedForCannotOpen) {
    // Declared before the cases, which take its path, and kept until the test ends, so the folder
    // outlasts the demo runs that are pointed at it.
    const TempFolder runtime("window-sides-");
    struct Asked {
        std::vector<std::string> environment;
        const char* said;
    };
    // "nobody-here" is looked up in the test's own runtime folder, so a compositor running on the
    // machine is not reached. Asking for "wayland" alone also leaves no X side to fall back on.
    const Asked cases[] = {
        {{"LIGHTDEMO_WINDOW=wayland", "XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=nobody-here"},
         "no Wayland compositor answers"},
        {{"LIGHTDEMO_WINDOW=mir"}, "it can be wayland or x11"},
    };
    for (const Asked& asked : cases) {
        // The empty braces pass no arguments to the demo; the case's variables alone decide the
        // outcome.
        const FinishedProgram run = run_demo_without_display({}, asked.environment);
        EXPECT_EQ(run.exit_code, 1) << asked.said;
        // Only a part of the message is sought, so the wording around it may change without
        // breaking this test.
        EXPECT_NE(run.err.find(asked.said), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
