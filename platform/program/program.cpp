#include "platform/program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/program/program_hooks.h"
#include "platform/program/program_name.h"
#include "platform/screen.h"
#include "platform/screen/shared_screen.h"

void start_program(int argc, char** argv) {
    name_program(argc, argv);
    // The screen takes the title from here, so it needs nothing of this module.
    set_window_title(program_title());
}

void end_program(int code) {
    close_screen();
    if (const ProgramHooks* hooks = program_hooks(); hooks != nullptr) hooks->process_end(code);
    std::fflush(nullptr);
    std::exit(code);
}
