/*
 * Runs the demo binary as a child process and collects what it writes to standard output and
 * standard error, together with its exit code. Each stream has its own pipe and drain thread,
 * which appends straight into the result's strings while the calling thread waits for the child.
 * The result may therefore be returned only after both threads have been joined.
 */
#include "tests/support/demo_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

// Reads `fd` to its end on a thread of its own, so neither pipe can fill and stall the program.
std::thread drain(int fd, std::string& into) {
    return std::thread([fd, &into] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // Zero is the end of the pipe, reached once no process holds its write end any more;
            // an error ends the reading the same way.
            if (n <= 0) break;
            into.append(buffer, static_cast<std::size_t>(n));
        }
        close(fd);
    });
}

}  // namespace

FinishedProgram run_demo_without_display(const std::vector<std::string>& arguments) {
    FinishedProgram finished;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0) return finished;
    if (pipe(err_pipe) != 0) return finished;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::vector<std::string> argv_strings = {LIGHTDEMO_BINARY_DIR "/demo/lightdemo"};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Built from nothing instead of copied, so a DISPLAY or SDL_VIDEODRIVER of the caller does not
    // reach the demo. Only the sanitizer settings that are set pass through.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up its own write ends before the joins below, or the drain threads
    // would never see the end of the pipes.
    close(out_pipe[1]);
    close(err_pipe[1]);
    std::thread out_reader = drain(out_pipe[0], finished.out);
    std::thread err_reader = drain(err_pipe[0], finished.err);
    int status = 0;
    // With no child spawned, pid may still be −1, and waitpid would then take any child, so
    // `spawned` is tested first. After a failed spawn or an end by signal, exit_code keeps its
    // initial value.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    out_reader.join();
    err_reader.join();
    return finished;
}

