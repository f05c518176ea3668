#pragma once
// Program start and end.

#include <string>

// The first step of main: notes the program's name for the window title and readies the platform.
void start_program(int argc, char** argv);

// The program's file name less its extension ("lightdemo" for "./build/lightdemo").
std::string program_title();

// Closes an open screen, then ends the process with `code`.
[[noreturn]] void end_program(int code);
