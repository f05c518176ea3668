#pragma once
// A private X server (Xvfb) for tests that run a program in a real window, with ways to start
// programs on it, find their windows, press keys through XTEST (xdotool) and capture windows.

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class X11Session {
public:
    // Starts Xvfb on a display it picks itself; started() is false when that failed.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool started() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Starts `program` in `directory` with this display and no SDL_VIDEODRIVER.
    pid_t start_program(const std::string& program, const std::string& directory);
    // The exit code of a started program, or −1 when it has not ended within `limit` (it is
    // killed then) or did not exit normally.
    int wait_for_exit(pid_t pid, std::chrono::seconds limit);

    // The id of the window titled exactly `title`, 0 when none shows within `limit`.
    unsigned long find_window(const std::string& title, std::chrono::seconds limit);
    // Runs xdotool with these arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments);

    // The window's pixels as 0x00RRGGBB, row after row; empty when it cannot be captured.
    std::vector<std::uint32_t> capture(unsigned long window, int& width, int& height);

private:
    pid_t server_ = -1;
    std::string display_;
};
