#pragma once
// The demo's command line. With no arguments the demo runs; --help (or -h) and --version answer
// on standard output and end the program with code 0; any other argument is named on standard
// error, with the usage, and ends it with code 2.

#include <string>

// What the command line asks for.
struct CommandLine {
    bool run = true;   // no arguments: run the demo; the rest is then empty
    int exit_code = 0;
    std::string out;   // for standard output
    std::string err;   // for standard error
};

CommandLine read_command_line(int argc, char** argv);

// The first step of the program, before any window opens: returns when the demo is to run,
// otherwise prints the answer and ends the program with its code.
void handle_command_line(int argc, char** argv);
