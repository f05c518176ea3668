// The program as Linux installs it: started as its menu entry says, from a tree that
// `cmake --install` laid out, it shows its picture, and its window carries the entry's class
// and the program's icon, as the X server has them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

TEST(Installed, StartsFromItsMenuEntryWithItsPictureClassAndIcon) {
    X11Session x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    const TempFolder prefix("lightdemo-installed-");
    const std::string install = std::string("'") + LIGHTDEMO_CMAKE + "' --install '" + LIGHTDEMO_BINARY_DIR + "' --prefix '" +
                                prefix.path().string() + "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;

    const auto entry = prefix.path() / "share" / "applications" / (std::string(LIGHTDEMO_APP_ID) + ".desktop");
    const std::string program = entry_value(entry, "Exec");
    const std::string folder = entry_value(entry, "Path");
    ASSERT_FALSE(program.empty()) << entry;
    ASSERT_FALSE(folder.empty()) << entry;
    const pid_t demo = x.start_program(program, folder);
    ASSERT_GT(demo, 0);
    const unsigned long window = x.wait_for_program_window(demo, std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << x.report(demo);

    // Without its picture the background would be magenta wherever the lights do not reach.
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> shown = x.wait_until_still(window, std::chrono::milliseconds(200), std::chrono::seconds(30),
                                                                width, height);
    ASSERT_EQ(width, 800) << x.report(demo);
    ASSERT_EQ(height, 600);
    int magenta = 0;
    for (const std::uint32_t pixel : shown) magenta += pixel == 0xFF00FF;
    EXPECT_EQ(magenta, 0) << "the installed program did not find its picture";

    EXPECT_EQ(x.window_class(window), LIGHTDEMO_APP_ID);
    EXPECT_GT(x.window_icon(window).size(), 2u) << "the window carries no icon";

    ASSERT_TRUE(x.focus(window)) << x.report(demo);
    EXPECT_EQ(x.hold_key_until_exit(demo, "Escape", std::chrono::seconds(30)), 0) << x.report(demo);
}

}  // namespace
