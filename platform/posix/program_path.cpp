#include "platform/system/system.h"

// argv[0] is the path the program was started by, in the bytes its file name has; the page
// names the program there too (Module.thisProgram, web/page/page.js).
std::string running_program_path(int argc, char** argv) { return argc >= 1 && argv != nullptr && argv[0] != nullptr ? argv[0] : ""; }

std::string_view folder_separators() { return "/"; }
