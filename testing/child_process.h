#pragma once
// A program the tests start as a child process: its arguments, its whole environment, its
// working folder and where its standard output and error go, and its end awaited with a limit.
// Captured output is read on threads of their own, so that no pipe can fill and stall the child.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

enum class ChildOutput {
    inherit,  // this process's own
    discard,  // /dev/null
    capture,  // collected for out() or err()
};

struct ChildSetup {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH when it names no folder
    std::vector<std::string> environment;  // "NAME=value" entries: all the child gets
    std::string directory;  // empty: this process's working folder
    ChildOutput out = ChildOutput::inherit;
    ChildOutput err = ChildOutput::inherit;
    int descriptor_3 = -1;  // when ≥ 0: given to the child as its file descriptor 3
};

// `word` as one word of a POSIX shell's command line, in single quotes, a quote within it too.
std::string shell_quoted(const std::string& word);

// The environment of this process, without the entries whose names are listed.
std::vector<std::string> environment_without(const std::vector<std::string>& names);

class ChildProcess {
public:
    explicit ChildProcess(ChildSetup setup);
    // Kills a child that still runs, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the child to end: its exit code, or −1 when it did not start, did not exit
    // normally, or outlasted `limit` (it is killed then). Asked again, gives the same answer.
    int wait(std::chrono::milliseconds limit);
    // Whether it has ended; until wait it stays waitable, so that waitid still sees it.
    bool has_ended() const;
    // Whether wait has taken its end (it is no longer waitable then).
    bool waited() const { return reaped_; }
    // What it wrote, complete once wait has returned.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    void finish_reading();

    pid_t pid_ = -1;
    bool reaped_ = false;
    int exit_code_ = -1;
    std::string out_;
    std::string err_;
    std::thread out_reader_;
    std::thread err_reader_;
};
