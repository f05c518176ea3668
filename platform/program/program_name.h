#pragma once
// The program's name, which titles its window and starts its messages (program_title, program.h),
// apart from the program's start and end, so that the window sides that say it call nothing that
// calls them. Internal to the platform layer.

// Takes the name from the running program's file (system/system.h), less its folders and its
// extension.
void name_program(int argc, char** argv);
