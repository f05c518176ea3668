#include "platform/system/system.h"
#include "platform/program.h"

// The page names the program in argv[0] (Module.thisProgram, web/page/page.js).
std::string running_program_path(int argc, char** argv) { return argc >= 1 && argv != nullptr && argv[0] != nullptr ? argv[0] : ""; }

std::string_view folder_separators() { return "/"; }

// One window system, and no variable of the program's own that chooses among them.
std::string program_environment_help() { return ""; }
