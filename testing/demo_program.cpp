/*
 * Starts the demo with an environment built from scratch, so the caller's display variables do not
 * reach it unless `environment` names them. Both streams are captured, and copied out only after
 * wait has returned, when they are complete.
 */
#include "testing/demo_program.h"

#include <cstdlib>

#include "testing/child_process.h"

FinishedProgram run_demo_without_display(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ChildSetup setup;
    setup.argv = {LIGHTDEMO_BINARY_DIR "/demo/lightdemo"};
    setup.environment = {"PATH=/usr/bin:/bin"};
    setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        // An unset variable is left out rather than handed on as an empty one.
        if (const char* value = std::getenv(name)) setup.environment.push_back(std::string(name) + "=" + value);
    }
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    setup.out = ChildOutput::capture;
    setup.err = ChildOutput::capture;
    ChildProcess demo(std::move(setup));
    FinishedProgram finished;
    // Within the tests' own time limit.
    finished.exit_code = demo.wait(std::chrono::seconds(240));
    finished.out = demo.out();
    finished.err = demo.err();
    return finished;
}
