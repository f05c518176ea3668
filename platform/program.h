#pragma once
// Program start and end.

#include <string>

// The first step of main: notes the program's name for the window title and readies the platform.
void start_program(int argc, char** argv);

// The program's file name less its extension ("lightdemo" for "./build/lightdemo").
std::string program_title();

// The help's part on the environment variables that this system's platform reads, as a
// paragraph "Environment:" with a table of two columns; empty where it reads none.
std::string program_environment_help();

// Closes an open screen, then ends the process with `code`.
[[noreturn]] void end_program(int code);
