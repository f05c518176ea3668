#pragma once
// What the program's name is read from, which differs by system: linux/, win32/ and web/ each
// give it. Internal to the platform layer.

#include <string>
#include <string_view>

// The path of the running program's file in UTF-8, empty when the system does not tell.
std::string running_program_path(int argc, char** argv);
// The characters that end a folder's name in that path.
std::string_view folder_separators();
