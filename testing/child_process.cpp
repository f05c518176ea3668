/*
 * Runs a child program with posix_spawnp and collects what it writes to its output streams. The
 * constructor lays out the child's descriptors, spawns it and starts one reader thread per
 * captured stream, so a child that fills one pipe is not held up while the other is read. Those
 * threads append to out_ and err_, so the text is complete only after finish_reading has joined
 * them. wait and the destructor reap the child first and join afterwards.
 */
#include "testing/child_process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn returns. The closing null is the end mark that argv and envp need.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads `fd` to its end into `into`, then closes it.
std::thread drain(int fd, std::string& into) {
    return std::thread([fd, &into] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            into.append(buffer, static_cast<std::size_t>(n));
        }
        close(fd);
    });
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Sets up the child's `stream` as `how` says; for a capture, the pipe it writes into.
Pipe direct(posix_spawn_file_actions_t& actions, int stream, ChildOutput how) {
    Pipe pipe_ends;
    if (how == ChildOutput::discard) posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_WRONLY, 0);
    // Both ends stay -1 without a capture, and the constructor then neither closes an end nor
    // starts a reader.
    if (how != ChildOutput::capture) return pipe_ends;
    int ends[2];
    // Close-on-exec, so that no other child started meanwhile keeps a write end open; the
    // child's own copy from dup2 is not.
    if (pipe2(ends, O_CLOEXEC) != 0) return pipe_ends;
    posix_spawn_file_actions_adddup2(&actions, ends[1], stream);
    return {ends[0], ends[1]};
}

}  // namespace

std::string shell_quoted(const std::string& word) {
    // Appended piece by piece: g++ 12 warns wrongly of overlapping copies (-Wrestrict) in a sum
    // of strings at -O2.
    std::string quoted(1, '\'');
    for (const char c : word) {
        if (c == '\'') {
            // A single-quoted shell word cannot hold a single quote, so this closes the word, adds
            // an escaped quote and reopens it: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::vector<std::string> environment_without(const std::vector<std::string>& names) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool listed = false;
        for (const std::string& name : names) {
            // The '=' must follow the name directly: PATH drops PATH=/bin but keeps PATHEXT=x.
            listed = listed || (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=');
        }
        if (!listed) entries.emplace_back(*entry);
    }
    return entries;
}

ChildProcess::ChildProcess(ChildSetup setup) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!setup.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());
    if (setup.descriptor_3 >= 0) posix_spawn_file_actions_adddup2(&actions, setup.descriptor_3, 3);
    const Pipe out = direct(actions, STDOUT_FILENO, setup.out);
    const Pipe err = direct(actions, STDERR_FILENO, setup.err);
    std::vector<char*> args = pointers_to(setup.argv);
    // An empty setup.environment gives the child an empty environment, not a copy of this
    // process's.
    std::vector<char*> envp = pointers_to(setup.environment);
    if (setup.argv.empty() || posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Once this process's write ends are closed, each read ends when the child's copy closes.
    for (const Pipe& stream : {out, err}) {
        if (stream.write_end >= 0) close(stream.write_end);
    }
    if (out.read_end >= 0) out_reader_ = drain(out.read_end, out_);
    if (err.read_end >= 0) err_reader_ = drain(err.read_end, err_);
}

ChildProcess::~ChildProcess() {
    if (started() && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    finish_reading();
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
    if (!started() || reaped_) {
        finish_reading();
        return exit_code_;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        // Checked only after a poll found the child still running, so one that has already ended
        // is never killed, even with a limit of zero.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            reaped_ = true;
            finish_reading();
            return exit_code_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reaped_ = true;
    // A child ended by a signal leaves exit_code_ as it was, as does the kill at the deadline.
    if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
    finish_reading();
    return exit_code_;
}

bool ChildProcess::has_ended() const {
    if (!started()) return true;
    if (reaped_) return true;
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, so a later wait still gets its status. waitid also
    // returns 0 while the child runs; si_pid then stays 0, which tells the cases apart.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

void ChildProcess::finish_reading() {
    if (out_reader_.joinable()) out_reader_.join();
    if (err_reader_.joinable()) err_reader_.join();
}
