// The demo's command line through the built program, run with no display: every answer must come
// before a window is asked for.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/demo_program.h"

namespace {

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

// The README shows the help as it stands, so the program is the one source of its text.
TEST(CommandLine, ReadmeShowsTheHelpAsTheProgramWritesIt) {
    std::ifstream file(LIGHTDEMO_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string command = "$ ./demo/lightdemo --help\n";
    const std::size_t start = readme.find(command);
    ASSERT_NE(start, std::string::npos) << "the README shows the help after the line " << command;
    const std::size_t end = readme.find("```", start);
    ASSERT_NE(end, std::string::npos);
    const std::string shown = readme.substr(start + command.size(), end - start - command.size());
    EXPECT_EQ(shown, run_demo_without_display({"--help"}).out);
}

// The key help is written once, in the program: the "Keys:" lines of its --help, which the
// README's key table and the Windows ZIP's keys.txt must give as they stand.
std::vector<std::pair<std::string, std::string>> help_keys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    const std::size_t start = text.find("\nKeys:\n");
    if (start == std::string::npos) return keys;
    std::istringstream lines(text.substr(start + 7));
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
        const std::size_t gap = line.find("   ", 2);
        const std::size_t description = line.find_first_not_of(' ', gap);
        if (gap == std::string::npos || description == std::string::npos) break;
        keys.emplace_back(line.substr(2, gap - 2), line.substr(description));
    }
    return keys;
}

std::string file_text(const char* path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(CommandLine, TheReadmeAndKeysTxtListTheKeysAsTheHelpDoes) {
    const auto keys = help_keys(run_demo_without_display({"--help"}).out);
    ASSERT_EQ(keys.size(), 7u) << "the help lists seven keys";
    EXPECT_EQ(help_keys(file_text(LIGHTDEMO_SOURCE_DIR "/docs/keys.txt")), keys) << "docs/keys.txt";

    const std::string readme = file_text(LIGHTDEMO_SOURCE_DIR "/README.md");
    const std::size_t table = readme.find("| Key | What it does |\n| --- | --- |\n");
    ASSERT_NE(table, std::string::npos) << "the README's key table";
    std::istringstream rows(readme.substr(readme.find('\n', readme.find('\n', table) + 1) + 1));
    std::vector<std::pair<std::string, std::string>> readme_keys;
    for (std::string row; std::getline(rows, row) && row.rfind("| ", 0) == 0;) {
        const std::size_t middle = row.find(" | ");
        readme_keys.emplace_back(row.substr(2, middle - 2), row.substr(middle + 3, row.size() - middle - 5));
    }
    EXPECT_EQ(readme_keys, keys) << "the README's key table";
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

}  // namespace
