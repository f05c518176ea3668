#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/program.h"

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
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::string program = LIGHTDEMO_BINARY_DIR "/demo/lightdemo";
    char* argv[] = {program.data(), nullptr};
    // Nothing of a display, only what a sanitizer build needs to read its options.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(err_pipe[1]);

    std::string output;
    char buffer[256];
    pollfd readable{err_pipe[0], POLLIN, 0};
    while (poll(&readable, 1, 20000) > 0) {
        const ssize_t n = read(err_pipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(err_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output.rfind("lightdemo: cannot open the window: ", 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "exactly one line: " << output;
}

}  // namespace
