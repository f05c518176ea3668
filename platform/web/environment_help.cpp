#include "platform/program.h"

// One window system, and no variable of the program's own that chooses among them.
std::string program_environment_help() { return ""; }
