#pragma once
// Where tests steer the clock and the program's end (test_hooks.h). Until the test hooks install
// theirs, none is set: the clock is the counter alone and the end ends the process. Internal to
// the platform layer.

struct ProgramHooks {
    // True, with the test's reading in `seconds`, while a test clock is set.
    bool (*clock)(double& seconds);
    // Called by end_program once the screen is closed; a test's end returns no more.
    void (*process_end)(int code);
};
// `hooks` (null: none) must outlive its use; the test hooks set theirs once, before any program.
void set_program_hooks(const ProgramHooks* hooks);
const ProgramHooks* program_hooks();
