#include <gtest/gtest.h>

#include <string>

#include "platform/program.h"
#include "testing/demo_program.h"

namespace {

TEST(ProgramTitle, IsTheFileNameLessItsExtension) {
    const struct {
        const char* argv0;
        const char* title;
    } cases[] = {
        {"./build/release/demo/lightdemo", "lightdemo"},
        {"lightdemo", "lightdemo"},
        {"/opt/light.demo.exe", "light.demo"},
        {"C.exe", "C"},
        {"/home/me/.hidden", ".hidden"},
        {"dir.d/prog", "prog"},
    };
    for (const auto& row : cases) {
        std::string name = row.argv0;
        char* argv[] = {name.data(), nullptr};
        start_program(1, argv);
        EXPECT_EQ(program_title(), row.title) << row.argv0;
    }
    start_program(0, nullptr);
    EXPECT_EQ(program_title(), "");
}

// The built demo with no display and no video driver asked for: one line on standard error that
// names the reason, and a non-zero exit, instead of running on with an invisible window.
TEST(DemoWithoutDisplay, SaysWhyOnOneLineAndFails) {
    const FinishedProgram run = run_demo_without_display({});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("lightdemo: cannot open the window: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "exactly one line: " << run.err;
}

}  // namespace
