// The program as Linux installs it: from a tree that `cmake --install` laid out and from the
// .tar.gz unpacked elsewhere, its command shows the picture from any working directory, as the
// menu entry's command does, and its window carries the entry's class and the program's icon, as
// the X server has them; the program itself, started away from its picture, shows magenta.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "testing/x11_session.h"

namespace {

// The value of `key` in the menu entry's [Desktop Entry] group; empty when it has none.
std::string entry_value(const std::filesystem::path& entry, const std::string& key) {
    std::ifstream file(entry);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

std::string quoted(const std::filesystem::path& path) { return shell_quoted(path.string()); }

// One way of starting the demo: `command` run by the shell with `path_folder` first on PATH, in
// the working directory `directory`.
struct Start {
    const char* what;
    std::string command;
    std::filesystem::path path_folder;
    std::filesystem::path directory;
    bool finds_picture;
};

// Starts the demo as `start` says, checks its picture, class and icon, and ends it with Escape.
void check_start(X11Session& x, const Start& start) {
    SCOPED_TRACE(start.what);
    const std::string path = "PATH=" + start.path_folder.string() + ":/usr/bin:/bin";
    const pid_t demo = x.start_program("/bin/sh", start.directory.string(), {path}, {"-c", "exec " + start.command});
    ASSERT_GT(demo, 0);
    const unsigned long window = x.wait_for_program_window(demo, std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << x.report(demo);

    // Without its picture the background is magenta wherever the lights do not reach.
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> shown = x.wait_until_still(window, std::chrono::milliseconds(200), std::chrono::seconds(30),
                                                                width, height);
    ASSERT_EQ(width, 800) << x.report(demo);
    ASSERT_EQ(height, 600);
    int magenta = 0;
    for (const std::uint32_t pixel : shown) magenta += pixel == 0xFF00FF;
    if (start.finds_picture) {
        EXPECT_EQ(magenta, 0) << "it did not find its picture";
    } else {
        EXPECT_GT(magenta, 0) << "it found a picture in a folder that has none";
    }

    EXPECT_EQ(x.window_class(window), LIGHTDEMO_APP_ID);
    EXPECT_GT(x.window_icon(window).size(), 2u) << "the window carries no icon";

    ASSERT_TRUE(x.focus(window)) << x.report(demo);
    EXPECT_EQ(x.hold_key_until_exit(demo, "Escape", std::chrono::seconds(30)), 0) << x.report(demo);
}

TEST(Installed, ItsCommandsShowThePictureFromAnyFolderAndTheProgramAloneDoesNot) {
    X11Session x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    const TempFolder work("lightdemo-installed-");
    const std::filesystem::path prefix = work.path() / "prefix";
    const std::string install = quoted(LIGHTDEMO_CMAKE) + " --install " + quoted(LIGHTDEMO_BINARY_DIR) + " --prefix " +
                                quoted(prefix) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // The .tar.gz, unpacked in a folder of its own.
    const std::filesystem::path unpacked = work.path() / "x";
    std::filesystem::create_directories(unpacked);
    const std::string archive = "cd " + quoted(LIGHTDEMO_BINARY_DIR) + " && " + quoted(LIGHTDEMO_CPACK) + " -G TGZ -B " +
                                quoted(work.path() / "package") + " >/dev/null && tar -xzf " + quoted(work.path() / "package") +
                                "/*.tar.gz -C " + quoted(unpacked);
    ASSERT_EQ(std::system(archive.c_str()), 0) << archive;
    std::filesystem::path top;
    for (const auto& item : std::filesystem::directory_iterator(unpacked)) top = item.path();
    ASSERT_TRUE(std::filesystem::exists(top / "bin" / "lightdemo")) << "the .tar.gz holds no bin/lightdemo";

    const std::string exec = entry_value(prefix / "share" / "applications" / (std::string(LIGHTDEMO_APP_ID) + ".desktop"), "Exec");
    ASSERT_FALSE(exec.empty());
    const std::filesystem::path home = work.path() / "home";
    std::filesystem::create_directories(home);
    for (const Start& start : {
             Start{"the menu entry's command, from a home folder", exec, prefix / "bin", home, true},
             Start{"the installed command by its path, from /", quoted(prefix / "bin" / "lightdemo"), "/nowhere", "/", true},
             Start{"the unpacked .tar.gz's command, from /", quoted(top / "bin" / "lightdemo"), "/nowhere", "/", true},
             Start{"the installed program itself, from a folder without the picture",
                   quoted(prefix / "libexec" / "lightdemo" / "lightdemo"), "/nowhere", home, false},
         }) {
        check_start(x, start);
    }
}

}  // namespace
