#pragma once
// A Wayland compositor of the tests' own: weston nested in a private Xvfb (X11Session), with its
// own runtime folder, so that programs started on it have no X display at all. weston's X11
// backend gives it a real seat, whose keyboard and pointer are the X server's: keys pressed
// through XTEST into weston's window reach the Wayland window weston has focused. Its desktop
// shell places a new window where it likes, so a program's surface is found in weston's window
// by what it shows; the pointer, which weston draws over everything, is kept in the corner of
// the shell's panel.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/x11_session.h"

// Where a program's surface is in weston's window, in X pixels.
struct SurfacePlace {
    int x = -1;
    int y = -1;
    bool found() const { return x >= 0; }
};

class WestonSession {
public:
    // Starts Xvfb and weston on it with one output of `width` × `height` at whole scale
    // `scale` (its window on X is scale times as large), under weston's `shell` (its desktop
    // shell when empty; the kiosk shell, kiosk-shell.so, makes every window fullscreen);
    // started() is false when that failed, and failure() says why.
    explicit WestonSession(int scale = 1, int width = 1000, int height = 760, const std::string& shell = "");
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    bool started() const { return window_ != 0; }
    const std::string& failure() const { return failure_; }
    X11Session& x() { return x_; }
    // weston's window on the X server.
    unsigned long window() const { return window_; }
    int scale() const { return scale_; }

    // Puts the pointer back in the panel's corner: true once it is there.
    bool pointer_to_corner();

    // Starts `program` as X11Session::start_program does, but on this compositor and with no X
    // display: WAYLAND_DISPLAY and XDG_RUNTIME_DIR name weston's socket, DISPLAY is unset.
    pid_t start_program(const std::string& program, const std::string& directory,
                        const std::vector<std::string>& environment = {}, ChildOutput err = ChildOutput::inherit,
                        const std::vector<std::string>& arguments = {});
    // weston's socket, as an absolute path that needs no XDG_RUNTIME_DIR.
    std::string socket_path() const;

    // Waits until weston's window shows `expected` (0x00RRGGBB, `width` × `height`, row after row)
    // at this session's scale, each pixel a scale × scale square, somewhere in it, comparing
    // rows from `first_row` down: where, or not found() within `limit`.
    SurfacePlace wait_until_found(const std::vector<std::uint32_t>& expected, int width, int height, int first_row,
                                  std::chrono::seconds limit);
    // Waits until the surface at `place` shows `expected` as wait_until_found compares it, or
    // with each pixel a `block` × `block` square where block is not 0: the count of its pixels
    // that differed at the last look, or −1 when weston's window could not be captured.
    int wait_until_shown(SurfacePlace place, const std::vector<std::uint32_t>& expected, int width, int height, int first_row,
                         std::chrono::seconds limit, int block = 0);
    // The X pixels of rows first..end − 1 of the surface at `place`, `width` screen pixels
    // across; empty when weston's window could not be captured.
    std::vector<std::uint32_t> surface_rows(SurfacePlace place, int width, int first, int end);

    // Ends weston, as when the user's session ends, and waits until it has.
    void stop_compositor();

    // For failure messages: the X session's report and what weston wrote.
    std::string report(pid_t pid);

private:
    X11Session x_;
    TempFolder runtime_;
    std::unique_ptr<ChildProcess> weston_;
    unsigned long window_ = 0;
    int width_ = 0;  // of weston's window
    int scale_ = 1;
    std::string failure_;
};
