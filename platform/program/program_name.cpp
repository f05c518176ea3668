#include "platform/program/program_name.h"

#include <string>
#include <string_view>

#include "platform/program.h"
#include "platform/system/system.h"

namespace {

std::string program_name;

// The file name of the running program less its extension; empty without one. Every side titles
// its window with it.
std::string name_of_program(int argc, char** argv) {
    const std::string path = running_program_path(argc, argv);
    std::string_view name(path);
    if (const auto slash = name.find_last_of(folder_separators()); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // A leading dot starts a hidden file's name, not an extension.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace

void name_program(int argc, char** argv) { program_name = name_of_program(argc, argv); }

// Before start_program, what the system tells of the program (Windows its .exe) stands in.
std::string program_title() { return program_name.empty() ? name_of_program(0, nullptr) : program_name; }
