#pragma once
// A private X server (Xvfb) for tests that run a program in a real window, with ways to start
// programs on it, find their windows, focus them, press keys through XTEST (xdotool), cover
// them and capture them.
//
// Under load, windows come and go while a program starts, and a step may fail for a reason the
// step cannot see. So a program's window is found by its process id and only once it has
// settled, and `report` says for a failure message whether the program still runs and which
// windows exist.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testing/child_process.h"

struct _XDisplay;

class X11Session {
public:
    // Starts Xvfb on a display it picks itself, with a screen of `depth` bits per pixel (and of
    // `size`, "WIDTHxHEIGHT", when given); started() is false when that failed.
    explicit X11Session(int depth = 24, const std::string& size = "");
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool started() const { return x_ != nullptr; }
    const std::string& display() const { return display_; }

    // Starts `program` with `arguments` in `directory` with this display, no SDL_VIDEODRIVER and
    // no SDL_FRAMEBUFFER_ACCELERATION, and the "NAME=value" entries of `environment` in place of
    // those of the same name (an entry "NAME" alone takes that one away), its standard error as
    // `err` says; −1 when it could not start. The session keeps it, and kills
    // it at the session's end if it still runs.
    pid_t start_program(const std::string& program, const std::string& directory,
                        const std::vector<std::string>& environment = {}, const std::vector<std::string>& arguments = {},
                        ChildOutput err = ChildOutput::inherit);
    // The exit code of a started program, or −1 when it has not ended within `limit` (it is
    // killed then) or did not exit normally.
    int wait_for_exit(pid_t pid, std::chrono::seconds limit);
    // Whether a started program has ended; it stays waitable.
    bool has_ended(pid_t pid);
    // What a program started with its standard error captured wrote there, whole once
    // wait_for_exit has returned.
    std::string program_err(pid_t pid);
    // Points this process's SDL at this display, for tests that open the screen themselves.
    void use_in_this_process() const;

    // The window of process `pid` (its _NET_WM_PID) once it is mapped, has kept the same id for
    // a moment and shows a first frame (anything but one colour all over); 0 when that does not
    // happen within `limit`.
    unsigned long wait_for_program_window(pid_t pid, std::chrono::seconds limit);
    // The mapped top-level windows of process `pid` now.
    std::vector<unsigned long> program_windows(pid_t pid);
    // The mapped top-level windows whose class (WM_CLASS's class part) is `window_class_name`,
    // for programs that name no process (a nested compositor's window).
    std::vector<unsigned long> windows_of_class(const std::string& window_class_name);
    // Gives `window` the input focus, trying again while the server refuses; true once it has
    // the focus.
    bool focus(unsigned long window);
    // Gives the input focus to a small window of the session's own in the screen's top-left
    // corner, made at the first call, as a click into another program's window would; true once
    // it has the focus.
    bool focus_another_window();
    // What a window's close button sends on X: WM_DELETE_WINDOW to `window`, through the server,
    // so that it arrives before any key pressed after it; true once sent.
    bool send_close_request(unsigned long window);
    // Runs xdotool with these arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments);
    // Holds `key` (an xdotool key name) down through XTEST until program `pid` ends, however
    // long its passes take, then lets it go: the exit code, as wait_for_exit gives it, or −1
    // when the key could not be pressed.
    int hold_key_until_exit(pid_t pid, const std::string& key, std::chrono::seconds limit);

    // Starts a window manager (openbox) on this display, as a user's desktop has one: it frames
    // the windows, says how large their frames are (_NET_FRAME_EXTENTS) and where the work area is
    // (_NET_WORKAREA). True once it manages the screen.
    bool start_window_manager();

    struct Rectangle {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The window with the frame a window manager put around it, where the X server has it on the
    // screen; all 0 when it is gone.
    Rectangle outer_rectangle(unsigned long window);
    // The work area, as the window manager gives it (_NET_WORKAREA), or the whole screen.
    Rectangle work_area();

    // Sets the X server's resources (the root window's RESOURCE_MANAGER, as xrdb does), which
    // programs read as they connect: "Xft.dpi:\t192\n", say. True once the server has them.
    bool set_resources(const std::string& resources);
    // The window's class (WM_CLASS's class part); empty when it has none.
    std::string window_class(unsigned long window);
    // The window's icon as _NET_WM_ICON holds it: width, height, then its pixels 0xAARRGGBB;
    // empty when it has none.
    std::vector<std::uint32_t> window_icon(unsigned long window);
    // The window's pixels as 0x00RRGGBB, row after row; empty when it cannot be captured.
    std::vector<std::uint32_t> capture(unsigned long window, int& width, int& height);
    // Waits until the window shows exactly `expected` (0x00RRGGBB, its whole area), comparing
    // from row `first_row` down; the count of pixels that differed at the last look, or −1 when
    // it could not be captured at its size.
    int wait_until_shown(unsigned long window, const std::vector<std::uint32_t>& expected, int width, int height,
                         std::chrono::seconds limit, int first_row = 0);
    // The window's pixels (0x00RRGGBB, row after row) with its size once they have stayed the
    // same, looked at again and again, for `quiet_for`; empty when that does not happen within
    // `limit`.
    std::vector<std::uint32_t> wait_until_still(unsigned long window, std::chrono::milliseconds quiet_for, std::chrono::seconds limit,
                                                int& width, int& height);
    // Once `window` has kept its pixels for `quiet_for` (within `limit`), covers and uncovers
    // it (cover_and_uncover) and waits until it shows those pixels again: the count of pixels
    // that differed at the last look, or −1 when it did not keep still at width × height or
    // could not be covered.
    int shows_again_after_cover(unsigned long window, int width, int height, std::chrono::milliseconds quiet_for,
                                std::chrono::seconds limit);
    // Maps an override-redirect window of a solid colour over `window`, waits until the server
    // has painted it, and takes it away again; true when all of that happened.
    bool cover_and_uncover(unsigned long window);

    // For failure messages: whether process `pid` still runs (or how it ended) and every
    // top-level window with its id, title, process id, map state and geometry.
    std::string report(pid_t pid);

private:
    ChildProcess* program(pid_t pid);

    std::unique_ptr<ChildProcess> server_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
    std::string display_;
    _XDisplay* x_ = nullptr;
    unsigned long other_window_ = 0;
};
