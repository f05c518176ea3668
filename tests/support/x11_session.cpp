/*
 * Runs an Xvfb server as a child process and keeps one Xlib connection to it, through which
 * windows are found, focused, captured and covered. Programs and xdotool are separate children
 * that get the server's display through their environment. Most waits poll against a steady-clock
 * deadline, so a program that hangs makes a call fail instead of stalling the test. The usual
 * order is to start a program, wait for its window by process id, then act on that window and
 * compare captures. X errors are ignored for the whole process, so the code relies on each
 * request's return value.
 */
#include "tests/support/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

// The current environment without SDL_VIDEODRIVER and SDL_FRAMEBUFFER_ACCELERATION, with
// DISPLAY set to `display`.
// In a sanitizer build the programs run here check no leaks: SDL unloads the X libraries it
// loaded when it quits, so what those libraries keep for the life of a process is reported from
// unknown modules that no suppression can name. The headless tests and the soak, which load
// no X library, check the program's own leaks.
std::vector<std::string> environment_for(const std::string& display) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The compared lengths include the equals sign, so only these exact names are dropped and
        // a longer name with the same beginning stays.
        if (std::strncmp(*entry, "SDL_VIDEODRIVER=", 16) == 0 || std::strncmp(*entry, "DISPLAY=", 8) == 0 ||
            std::strncmp(*entry, "SDL_FRAMEBUFFER_ACCELERATION=", 29) == 0) {
            continue;
        }
        entries.emplace_back(*entry);
        // The sanitizer reads its options from left to right and a later one wins, so appending
        // overrides an earlier detect_leaks. Nothing is added when ASAN_OPTIONS is not set.
        if (entries.back().starts_with("ASAN_OPTIONS=")) entries.back() += ":detect_leaks=0";
    }
    entries.push_back("DISPLAY=" + display);
    return entries;
}

// Makes the null-terminated array that the spawn calls expect. The pointers lead into `strings`,
// which must outlive them and stay unchanged while they are used.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program without waiting for it and gives its pid, or −1 when it could not be started. A
// name without a slash is looked up in PATH. An empty `directory` keeps the current one, and a
// negative `out_fd` leaves standard output alone. The vectors are taken by value because the
// argument arrays need writable strings that live until the spawn call returns.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& directory, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    std::vector<char*> args = pointers_to(argv);
    std::vector<char*> envp = pointers_to(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls every 10 ms, since waitpid itself takes no time limit. A program still running after the
// deadline is killed and then waited for without WNOHANG, so it does not stay behind as a zombie.
// An end by signal gives −1 too.
int wait_with_limit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Windows come and go while a program starts (SDL makes short-lived ones of its own), so one may
// vanish between listing the windows and asking about it. Xlib's default handler would end the
// test process for that; here the request just fails and the search goes on.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The pause between two looks at the server; with the settling time below, a window is seen about
// 15 times before it counts as settled.
constexpr auto LOOK_PERIOD = std::chrono::milliseconds(20);
// How long a program's window must keep its id before a test uses it.
constexpr auto SETTLED_FOR = std::chrono::milliseconds(300);

// The direct children of the root window, in stacking order from the bottom up; empty when the
// query fails. Xlib allocates the list, so it is copied and then freed here.
std::vector<Window> top_level_windows(Display* x) {
    std::vector<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        windows.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

// The window's _NET_WM_PID, −1 when it has none (or is gone).
long window_pid(Display* x, Window window) {
    const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(x, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) == Success &&
        data != nullptr) {
        // Xlib hands over 32-bit property items as an array of long, even where long has 64 bits,
        // hence the cast to unsigned long.
        if (type == XA_CARDINAL && format == 32 && items == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

// The title from the window's WM_NAME property, empty when it has none or the window is gone.
std::string window_name(Display* x, Window window) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(x, window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

// Whether process `pid`, a child of this one, has ended; it stays waitable.
bool has_ended(pid_t pid) {
    // With WNOHANG, waitid also returns 0 when nothing has ended. The zeroed si_pid tells the two
    // cases apart, and WNOWAIT leaves the exit code for wait_for_exit to collect.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// True when all pixels have one colour, as in a window not drawn yet. An empty vector counts as
// uniform, because the loop never reaches front().
bool is_uniform(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels) {
        if (pixel != pixels.front()) return false;
    }
    return true;
}

}  // namespace

// Starts the server, reads the display number it chose and connects to it. A failure before the
// number is known leaves display_ empty. A failed connection leaves only x_ null, which the
// methods that use it check for themselves.
X11Session::X11Session(int depth) {
    XSetErrorHandler(ignore_x_error);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    // Xvfb picks a free display and writes its number to the descriptor given, here fd 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    // The server's chatter, and its hold on the test's output, stay out of the test run.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string screen = "1024x768x" + std::to_string(depth);
    // With -noreset the server keeps its state when the last client disconnects, so programs can
    // come and go on it.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> args = pointers_to(argv);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the server may hold the write end now, so that its early death ends the reading below
    // instead of using up the whole time limit.
    close(pipe_fds[1]);
    if (spawned != 0) {
        server_ = -1;
        close(pipe_fds[0]);
        return;
    }
    std::string number;
    // The server writes digits and a newline: "99\n" makes number "99" and the display ":99". The
    // 10 seconds apply to each character, not to the whole number.
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    // server_ stays set here, so the destructor still stops a server that never reported its
    // number.
    if (number.empty()) return;
    display_ = ":" + number;
    x_ = XOpenDisplay(display_.c_str());
}

// The connection is closed while the server still runs, because Xlib by default ends the process
// when it finds its connection broken. The server then has 5 seconds to end before it is killed.
X11Session::~X11Session() {
    if (x_ != nullptr) XCloseDisplay(x_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        wait_with_limit(server_, std::chrono::milliseconds(5000));
    }
}

// The entries of `environment` are added after the filtered copy of this process's environment.
// The program runs on after the return; wait_for_exit collects it.
pid_t X11Session::start_program(const std::string& program, const std::string& directory,
                                const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
    std::vector<std::string> env = environment_for(display_);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawn(argv, env, directory, -1);
}

int X11Session::wait_for_exit(pid_t pid, std::chrono::seconds limit) { return wait_with_limit(pid, limit); }

// For a window opened by the test process itself; it has to be called before SDL starts its video
// here. Programs started later are not affected by the driver set here, as environment_for drops
// it.
void X11Session::use_in_this_process() const {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

// Blocks until xdotool has ended, so its requests are made before the caller goes on. A run longer
// than 20 seconds is killed and counts as failed.
bool X11Session::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(argv, environment_for(display_), "", -1);
    return pid > 0 && wait_with_limit(pid, std::chrono::milliseconds(20000)) == 0;
}

// Matches windows by the process id they carry, so a program that sets no _NET_WM_PID is not
// found. A window that vanishes during the search fails one of the tests and is left out.
std::vector<unsigned long> X11Session::program_windows(pid_t pid) {
    std::vector<unsigned long> found;
    if (x_ == nullptr) return found;
    for (Window window : top_level_windows(x_)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x_, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            window_pid(x_, window) == static_cast<long>(pid)) {
            found.push_back(window);
        }
    }
    return found;
}

// Returns a window once the same id has been the program's only viewable one for SETTLED_FOR and
// its picture has more than one colour. The result is 0 at the deadline, or as soon as a child
// program has ended.
unsigned long X11Session::wait_for_program_window(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    unsigned long candidate = 0;
    auto candidate_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        if (pid != getpid() && has_ended(pid)) return 0;
        const std::vector<unsigned long> windows = program_windows(pid);
        // No window and several windows both count as 0, which restarts the settling. If one id
        // shows at 0 ms and another replaces it at 120 ms, the second is accepted at 420 ms at the
        // earliest.
        const unsigned long seen = windows.size() == 1 ? windows.front() : 0;
        const auto now = std::chrono::steady_clock::now();
        if (seen != candidate) {
            candidate = seen;
            candidate_since = now;
        } else if (candidate != 0 && now - candidate_since >= SETTLED_FOR) {
            int width = 0;
            int height = 0;
            const std::vector<std::uint32_t> pixels = capture(candidate, width, height);
            if (!pixels.empty() && !is_uniform(pixels)) return candidate;
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    }
    return 0;
}

// The server refuses focus to a window that is not viewable yet, and that error is ignored, so the
// request is repeated until the server names this window as the focused one.
bool X11Session::focus(unsigned long window) {
    if (x_ == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        XSetInputFocus(x_, window, RevertToParent, CurrentTime);
        // Makes sure the server has handled the focus request, error included, before it is asked
        // for the result.
        XSync(x_, False);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(x_, &focused, &revert);
        if (focused == window) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Reads the window's current pixels from the server. On failure the vector is empty and both sizes
// are 0, so callers can test either.
std::vector<std::uint32_t> X11Session::capture(unsigned long window, int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    width = 0;
    height = 0;
    if (x_ == nullptr) return pixels;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_, window, &attributes) == 0) return pixels;
    // The server refuses this for a window that is not viewable or reaches beyond the screen; with
    // errors ignored, that shows up as a null image.
    XImage* image = XGetImage(x_, window, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    width = attributes.width;
    height = attributes.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // XGetPixel gives the server's pixel value; the masks turn any depth into 0x00RRGGBB.
    const auto channel = [](unsigned long value, unsigned long mask) {
        // A mask of zero has no lowest set bit, and the loop below would never find one.
        if (mask == 0) return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long top = mask >> shift;
        // Scales the channel to 0..255. With a green mask of 0x07E0 the shift is 5 and top is 63,
        // so a raw value of 31 becomes 31 * 255 / 63 = 125. With an 8-bit mask top is 255 and the
        // value stays as it is.
        return static_cast<unsigned>(((value & mask) >> shift) * 255 / top);
    };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            pixels[static_cast<std::size_t>(row) * width + column] = channel(value, image->red_mask) << 16 |
                                                                     channel(value, image->green_mask) << 8 |
                                                                     channel(value, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Captures until the picture equals `expected` from `first_row` down. It returns 0 on a match,
// otherwise the number of differing pixels in the last capture of the right size, or −1 if there
// was none. The window is looked at once even when `limit` is zero.
int X11Session::wait_until_shown(unsigned long window, const std::vector<std::uint32_t>& expected, int width, int height,
                                 std::chrono::seconds limit, int first_row) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int differing = -1;
    do {
        int shown_width = 0;
        int shown_height = 0;
        const std::vector<std::uint32_t> shown = capture(window, shown_width, shown_height);
        if (shown_width == width && shown_height == height && expected.size() == shown.size()) {
            differing = 0;
            // Rows above first_row are skipped: with first_row 2 and width 640 the comparison
            // starts at index 1280.
            for (std::size_t i = static_cast<std::size_t>(first_row) * static_cast<std::size_t>(width); i < shown.size(); ++i) {
                differing += shown[i] != expected[i];
            }
            if (differing == 0) return 0;
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    } while (std::chrono::steady_clock::now() < deadline);
    return differing;
}

// Returns the first capture that equals the one taken `apart` earlier, or an empty vector when the
// picture keeps changing or cannot be captured. A change that comes and goes between two captures
// is not noticed. The deadline is checked before each sleep, so the call can outlast `limit` by
// one round.
std::vector<std::uint32_t> X11Session::wait_until_still(unsigned long window, std::chrono::milliseconds apart,
                                                    std::chrono::seconds limit, int& width, int& height) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint32_t> before = capture(window, width, height);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(apart);
        std::vector<std::uint32_t> now = capture(window, width, height);
        if (!now.empty() && now == before) return now;
        before = std::move(now);
    }
    return {};
}

// Lays a white window exactly over the given one, waits until it is painted, and destroys it,
// which exposes the window beneath again. False means that the window was gone or the cover was
// not reported as painted within 10 seconds.
bool X11Session::cover_and_uncover(unsigned long window) {
    if (x_ == nullptr) return false;
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0;
    int y = 0;
    // The attributes give a position relative to the parent, so the window's origin is translated
    // to root coordinates, where the cover is placed.
    if (XGetWindowAttributes(x_, window, &attributes) == 0 ||
        XTranslateCoordinates(x_, window, DefaultRootWindow(x_), 0, 0, &x, &y, &child) == 0) {
        return false;
    }
    XSetWindowAttributes cover_attributes;
    // Keeps a window manager from moving, resizing or decorating the cover.
    cover_attributes.override_redirect = True;
    cover_attributes.background_pixel = WhitePixel(x_, DefaultScreen(x_));
    const Window cover = XCreateWindow(x_, DefaultRootWindow(x_), x, y, static_cast<unsigned>(attributes.width),
                                       static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &cover_attributes);
    // Exposure events must be selected before the window is mapped, or the one that reports the
    // painting could be missed.
    XSelectInput(x_, cover, ExposureMask);
    XMapRaised(x_, cover);
    // The server paints a window's background before it reports the exposure.
    bool painted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!painted && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        if (XCheckWindowEvent(x_, cover, ExposureMask, &event) != 0) {
            painted = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XDestroyWindow(x_, cover);
    // Waits until the cover is really gone, and discards queued events so that none of its
    // exposures pile up on the connection.
    XSync(x_, True);
    return painted;
}

// Describes the process and the windows on the display, as text for a failed test. It leaves an
// ended program waitable, so wait_for_exit still gets the exit code afterwards.
std::string X11Session::report(pid_t pid) {
    std::ostringstream text;
    if (pid == getpid()) {
        text << "the window's process is this test (" << pid << ")";
    } else {
        siginfo_t info{};
        // This fails for a pid that is not a child of this process, or is no longer one because
        // its end was already collected.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            text << "process " << pid << " is not a program this test started";
        } else if (info.si_pid == 0) {
            text << "process " << pid << " is still running";
        } else if (info.si_code == CLD_EXITED) {
            text << "process " << pid << " has ended with exit code " << info.si_status;
        } else {
            text << "process " << pid << " was ended by signal " << info.si_status;
        }
    }
    if (x_ == nullptr) {
        text << "; no connection to the X server " << display_;
        return text.str();
    }
    const std::vector<Window> windows = top_level_windows(x_);
    text << "; the top-level windows of " << display_ << " (" << windows.size() << "):";
    for (Window window : windows) {
        XWindowAttributes attributes;
        // The window can vanish after the listing; it still gets a line, so the lines agree with
        // the count above.
        if (XGetWindowAttributes(x_, window, &attributes) == 0) {
            text << "\n  0x" << std::hex << window << std::dec << " gone";
            continue;
        }
        const char* state = attributes.map_state == IsViewable ? "viewable" : attributes.map_state == IsUnmapped ? "unmapped" : "unviewable";
        // std::hex stays in force on a stream, so std::dec has to follow each id for the pid and
        // the sizes to come out in decimal.
        text << "\n  0x" << std::hex << window << std::dec << " \"" << window_name(x_, window) << "\" pid " << window_pid(x_, window) << ' '
             << state << ' ' << attributes.width << 'x' << attributes.height << '+' << attributes.x << '+' << attributes.y
             << (attributes.override_redirect != 0 ? " override-redirect" : "");
    }
    return text.str();
}
