/*
 * Runs a private X server for tests, starts programs on it and watches their windows from outside
 * through one Xlib connection, x_. The constructor starts the server, learns its display number
 * from a pipe and connects, and methods that need the connection give up at once when there is
 * none. start_program keeps the child in programs_, and the pid it returns is the key for finding
 * its exit code, error output and windows later. capture turns a window into 0x00RRGGBB pixels, on
 * which the waiting methods build by looking again until a deadline. X errors are ignored
 * process-wide, so a failed request shows only in its result.
 */
#include "testing/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The current environment without SDL_VIDEODRIVER and SDL_FRAMEBUFFER_ACCELERATION, with
// DISPLAY set to `display`.
// In a sanitizer build the programs run here check no leaks: SDL unloads the X libraries it
// loaded when it quits, so what those libraries keep for the life of a process is reported from
// unknown modules that no suppression can name. The headless tests and the soak, which load
// no X library, check the program's own leaks.
std::vector<std::string> environment_for(const std::string& display) {
    // The old DISPLAY has to go before the new one is added at the end; otherwise the list would
    // hold two entries of that name and the program could pick the wrong server.
    std::vector<std::string> entries = environment_without({"SDL_VIDEODRIVER", "DISPLAY", "SDL_FRAMEBUFFER_ACCELERATION"});
    // Read after the options built into the program, so this one alone changes.
    bool leaks_option = false;
    // Options already set are kept and the leak option is joined on with a colon:
    // ASAN_OPTIONS=abort_on_error=1 becomes ASAN_OPTIONS=abort_on_error=1:detect_leaks=0. A later
    // option overrides an earlier one of the same name, so this also wins over detect_leaks=1.
    for (std::string& entry : entries) {
        if (entry.starts_with("ASAN_OPTIONS=")) {
            entry += ":detect_leaks=0";
            leaks_option = true;
        }
    }
    if (!leaks_option) entries.push_back("ASAN_OPTIONS=detect_leaks=0");
    entries.push_back("DISPLAY=" + display);
    return entries;
}

// Windows come and go while a program starts (SDL makes short-lived ones of its own), so one may
// vanish between listing the windows and asking about it. Xlib's default handler would end the
// test process for that; here the request just fails and the search goes on.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The pause between two looks in the loops that wait for a window, its pixels or the window
// manager. It bounds how late a change is noticed, and must stay well below SETTLED_FOR.
constexpr auto LOOK_PERIOD = std::chrono::milliseconds(20);
// How long a program's window must keep its id before a test uses it.
constexpr auto SETTLED_FOR = std::chrono::milliseconds(300);

// The 32-bit items of `property` on `window` of `type`, at most `most`; none when it is not set
// so. Xlib gives 32-bit items as longs, whatever a long's size.
std::vector<long> long_items(Display* x, Window window, const char* property, Atom type, long most = 4096) {
    // Owns the buffer Xlib allocates, so that it is freed on the early return as well as on the
    // normal one.
    struct Reply {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        ~Reply() {
            if (data != nullptr) XFree(data);
        }
    } reply;
    // The length is counted in 32-bit units, so `most` is directly a number of items. Anything
    // beyond it is left on the server and not fetched.
    const int status = XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, most, False, type, &reply.type,
                                          &reply.format, &reply.count, &reply.left, &reply.data);
    // A status of Success is not enough: Xlib also reports it for a property that is not set (type
    // None) and for one of another type, whose actual type it then gives. The format must be 32
    // before the data may be read as longs.
    if (status != Success || reply.data == nullptr || reply.type != type || reply.format != 32) return {};
    const auto* longs = reinterpret_cast<const long*>(reply.data);
    // The items are copied into the result before reply's destructor frees the buffer they came
    // from.
    return {longs, longs + reply.count};
}

// The root window's children, and the programs' windows that a window manager put in frames of
// its own (its _NET_CLIENT_LIST).
std::vector<Window> top_level_windows(Display* x) {
    std::vector<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // When the query fails the list just starts empty, and the window manager's clients are still
    // added below.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        windows.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    for (long client : long_items(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
        // A client without a frame is a child of the root too and would be listed twice.
        // wait_for_program_window accepts a program only when it has exactly one window, so a
        // duplicate would make it wait in vain.
        if (std::find(windows.begin(), windows.end(), static_cast<Window>(client)) == windows.end()) windows.push_back(static_cast<Window>(client));
    }
    return windows;
}

// The window's _NET_WM_PID, −1 when it has none (or is gone).
long window_pid(Display* x, Window window) {
    // Asks for a single item; an absent property gives an empty list and so −1, which matches no
    // process.
    const std::vector<long> pid = long_items(x, window, "_NET_WM_PID", XA_CARDINAL, 1);
    return pid.size() == 1 ? pid[0] : -1;
}

std::string window_name(Display* x, Window window) {
    char* name = nullptr;
    std::string text;
    // XFetchName allocates the name, so it is copied and then freed. A window without a name, or
    // one that is gone, gives an empty string.
    if (XFetchName(x, window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

// Maps `window` on top and waits until the server has painted it: it paints a window's
// background before it reports the exposure. False when that does not happen in 10 s.
bool map_and_wait_until_painted(Display* x, Window window) {
    // Exposures must be selected before the window is mapped: the server does not keep an event
    // for a client that had not asked for it, and the loop below would then run to its deadline.
    XSelectInput(x, window, ExposureMask);
    XMapRaised(x, window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        // This check does not block, unlike XWindowEvent, so the deadline holds. When no event is
        // there it also flushes the output buffer, which sends the map request on its way.
        if (XCheckWindowEvent(x, window, ExposureMask, &event) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Tells a window that has only its background from one that has been drawn in. An empty list
// counts as uniform, and front() is not reached for it.
bool is_uniform(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels) {
        if (pixel != pixels.front()) return false;
    }
    return true;
}

}  // namespace

// An early return leaves the session without a connection, which the other methods test for. The
// error handler is set first because it must be in place before any request that may fail, and it
// holds for the whole process, not just this session.
X11Session::X11Session(int depth, const std::string& size) {
    XSetErrorHandler(ignore_x_error);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    // The project's Xvfb (tools/xvfb.sh, which becomes it) picks a free display and writes its
    // number to fd 3. Its chatter, and its hold on the test's output, stay out of the test run.
    ChildSetup server;
    server.argv = {"bash", LIGHTDEMO_SOURCE_DIR "/tools/xvfb.sh", "serve", std::to_string(depth)};
    if (!size.empty()) server.argv.push_back(size);
    server.environment = environment_without({});
    server.out = ChildOutput::discard;
    server.err = ChildOutput::discard;
    // The child gets the write end as its fd 3. Both ends are close-on-exec, so programs started
    // meanwhile do not inherit them under their original numbers.
    server.descriptor_3 = pipe_fds[1];
    server_ = std::make_unique<ChildProcess>(std::move(server));
    // The parent must drop its own write end: while it is open, a server that dies without writing
    // would not show as end of file, and the read loop would sit out its ten seconds.
    close(pipe_fds[1]);
    if (!server_->started()) {
        close(pipe_fds[0]);
        return;
    }
    std::string number;
    // The number is read byte by byte up to the newline, so "7\n" gives "7" and the display ":7".
    // End of file, a read error or ten seconds without a byte end the loop too; the limit is for
    // each byte, not for the whole number.
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    x_ = XOpenDisplay(display_.c_str());
}

X11Session::~X11Session() {
    // The order matters: the window is destroyed while the connection is open, and the connection
    // is closed before the server is told to end. Xlib ends the process when it finds its server
    // gone, so stopping the server first could take the test down.
    if (x_ != nullptr && other_window_ != 0) XDestroyWindow(x_, other_window_);
    if (x_ != nullptr) XCloseDisplay(x_);
    if (server_ && server_->started()) {
        kill(server_->pid(), SIGTERM);
        server_->wait(std::chrono::milliseconds(5000));
    }
}

pid_t X11Session::start_program(const std::string& program, const std::string& directory,
                                const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                                ChildOutput err) {
    std::vector<std::string> env = environment_for(display_);
    // An entry NAME=value replaces what the environment had for NAME, the defaults set above
    // included. A bare NAME removes it and adds nothing: "DISPLAY" drops "DISPLAY=:7" and leaves
    // the program without a display. The "=" in the comparison keeps NAME from matching a longer
    // name that begins with it.
    for (const std::string& entry : environment) {
        const std::string name = entry.substr(0, entry.find('='));
        std::erase_if(env, [&name](const std::string& old) { return old.starts_with(name + "="); });
        if (entry.find('=') != std::string::npos) env.push_back(entry);
    }
    ChildSetup setup;
    setup.argv = {program};
    setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
    setup.environment = std::move(env);
    setup.directory = directory;
    setup.err = err;
    // The child stays in programs_ after it has ended, so its exit code and error output can still
    // be asked for by pid.
    programs_.push_back(std::make_unique<ChildProcess>(std::move(setup)));
    return programs_.back()->pid();
}

// Null for a pid that was not started through this session, this test process's own included. The
// callers each turn that into an answer of their own.
ChildProcess* X11Session::program(pid_t pid) {
    for (const auto& child : programs_) {
        if (child->pid() == pid) return child.get();
    }
    return nullptr;
}

int X11Session::wait_for_exit(pid_t pid, std::chrono::seconds limit) {
    ChildProcess* child = program(pid);
    return child != nullptr ? child->wait(limit) : -1;
}

// An unknown pid counts as ended, so that a loop waiting on a program that never started stops at
// once.
bool X11Session::has_ended(pid_t pid) {
    ChildProcess* child = program(pid);
    return child == nullptr || child->has_ended();
}

std::string X11Session::program_err(pid_t pid) {
    ChildProcess* child = program(pid);
    return child != nullptr ? child->err() : std::string();
}

// Changes the environment of the test process itself, replacing earlier values. It must be called
// before SDL starts its video here, as SDL picks its driver and display then.
void X11Session::use_in_this_process() const {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

// Waits for the tool to finish, up to 20 s, so that input has been sent when this returns. True
// only for exit code 0.
bool X11Session::xdotool(const std::vector<std::string>& arguments) {
    ChildSetup setup;
    setup.argv = {"xdotool"};
    setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
    setup.environment = environment_for(display_);
    ChildProcess tool(std::move(setup));
    return tool.wait(std::chrono::milliseconds(20000)) == 0;
}

int X11Session::hold_key_until_exit(pid_t pid, const std::string& key, std::chrono::seconds limit) {
    const bool pressed = xdotool({"keydown", key});
    const int code = pressed ? wait_for_exit(pid, limit) : -1;
    // The key is released even when pressing it failed or the program did not end in time. The
    // server holds key state apart from any program, so a key left down would reach whatever gets
    // the focus next.
    xdotool({"keyup", key});
    return code;
}

std::vector<unsigned long> X11Session::program_windows(pid_t pid) {
    std::vector<unsigned long> found;
    if (x_ == nullptr) return found;
    for (Window window : top_level_windows(x_)) {
        XWindowAttributes attributes;
        // The attributes are filled in only when the request succeeds, so that test has to come
        // first. Unmapped windows are left out, and so are those whose _NET_WM_PID is missing or
        // belongs to another process.
        if (XGetWindowAttributes(x_, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            window_pid(x_, window) == static_cast<long>(pid)) {
            found.push_back(window);
        }
    }
    return found;
}

// Gives the program's window once it is alone, has kept its id for SETTLED_FOR and shows more than
// one colour; 0 when the program ends or the limit passes first. A window that is meant to be one
// flat colour is therefore never returned.
unsigned long X11Session::wait_for_program_window(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    unsigned long candidate = 0;
    auto candidate_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        // This process is exempt because it is not in programs_, and has_ended would call it
        // ended.
        if (pid != getpid() && has_ended(pid)) return 0;
        const std::vector<unsigned long> windows = program_windows(pid);
        // No window and several windows both count as 0, since with several there is no telling
        // which will stay.
        const unsigned long seen = windows.size() == 1 ? windows.front() : 0;
        const auto now = std::chrono::steady_clock::now();
        // Any change starts the clock again. If window A is seen at 0 ms, none at 100 ms and B at
        // 140 ms, B is looked at more closely from 440 ms on.
        if (seen != candidate) {
            candidate = seen;
            candidate_since = now;
        } else if (candidate != 0 && now - candidate_since >= SETTLED_FOR) {
            int width = 0;
            int height = 0;
            // A mapped window can still show just its background, so its pixels must be readable
            // and not all equal before a test may compare them.
            const std::vector<std::uint32_t> pixels = capture(candidate, width, height);
            if (!pixels.empty() && !is_uniform(pixels)) return candidate;
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    }
    return 0;
}

// Finds windows by class instead of by pid, for those that do not say which process they belong
// to. The same rule holds: only viewable ones count.
std::vector<unsigned long> X11Session::windows_of_class(const std::string& window_class_name) {
    std::vector<unsigned long> found;
    if (x_ == nullptr) return found;
    for (Window window : top_level_windows(x_)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x_, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            window_class(window) == window_class_name) {
            found.push_back(window);
        }
    }
    return found;
}

bool X11Session::send_close_request(unsigned long window) {
    // Uses a connection of its own, opened and closed here, so the events and requests of x_ are
    // left alone.
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // This is the message a window manager sends when the user clicks the close button: a request
    // that the program may answer as it likes, not a forced end.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server hands the event to the client that created the window.
    // True means that the event was sent, not that the program has acted on it.
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    // Makes sure the server has handled the event, and the atoms are known to it, before the
    // connection goes away.
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

bool X11Session::focus_another_window() {
    if (x_ == nullptr) return false;
    if (other_window_ == 0) {
        // A small window in the top-left corner, as another program's would be.
        XSetWindowAttributes attributes;
        attributes.background_pixel = BlackPixel(x_, DefaultScreen(x_));
        // Made once and kept in other_window_, so later calls just focus it again; the destructor
        // destroys it. It must be viewable before it can take the focus, hence the wait for its
        // painting.
        other_window_ = XCreateWindow(x_, DefaultRootWindow(x_), 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel, &attributes);
        if (!map_and_wait_until_painted(x_, other_window_)) return false;
    }
    return focus(other_window_);
}

bool X11Session::focus(unsigned long window) {
    if (x_ == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // The server refuses the focus to a window that is not viewable yet. That error is
        // ignored, so success is judged by asking who has the focus, and the request is repeated
        // every 50 ms.
        XSetInputFocus(x_, window, RevertToParent, CurrentTime);
        XSync(x_, False);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(x_, &focused, &revert);
        if (focused == window) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The window manager is kept in programs_ like any other program. True only once it is ready, as a
// window mapped earlier could still be framed or moved under the test.
bool X11Session::start_window_manager() {
    if (x_ == nullptr) return false;
    ChildSetup setup;
    setup.argv = {"openbox", "--sm-disable"};
    setup.environment = environment_for(display_);
    setup.out = ChildOutput::discard;
    setup.err = ChildOutput::discard;
    programs_.push_back(std::make_unique<ChildProcess>(std::move(setup)));
    const pid_t manager = programs_.back()->pid();
    if (manager <= 0) return false;
    // It manages the screen once it has named its own window, and said what it supports and
    // where the work area is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Also stops when the manager ends early, instead of waiting out the 30 s.
    while (std::chrono::steady_clock::now() < deadline && !has_ended(manager)) {
        const Window root = DefaultRootWindow(x_);
        // The work area has four numbers for each desktop, so a list of four or more covers at
        // least the first one.
        if (!long_items(x_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() && !long_items(x_, root, "_NET_SUPPORTED", XA_ATOM).empty() &&
            long_items(x_, root, "_NET_WORKAREA", XA_CARDINAL).size() >= 4) {
            return true;
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    }
    return false;
}

X11Session::Rectangle X11Session::outer_rectangle(unsigned long window) {
    Rectangle outer;
    if (x_ == nullptr) return outer;
    // The window's ancestor that is the root's child: the window manager's frame, or the window.
    Window top = window;
    // Climbs one parent at a time. For a program window inside a frame inside the root, top goes
    // from the window to the frame and stops there, because the frame's parent is the root. The
    // root itself has parent 0, which ends the loop too.
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x_, top, &root, &parent, &children, &count) == 0) return outer;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_, top, &attributes) == 0) return outer;
    // X gives the size without the border but the position of the border's outer corner, so both
    // borders are added to the size: 100 wide with a border of 1 is 102.
    const int border = attributes.border_width;
    return {attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border};
}

X11Session::Rectangle X11Session::work_area() {
    if (x_ == nullptr) return {};
    const std::vector<long> area = long_items(x_, DefaultRootWindow(x_), "_NET_WORKAREA", XA_CARDINAL);
    // Takes the first desktop's area as x, y, width and height. Without a window manager the
    // property is not set, and the whole screen is the answer.
    if (area.size() >= 4) return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3])};
    const Screen* screen = DefaultScreenOfDisplay(x_);
    return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

bool X11Session::set_resources(const std::string& resources) {
    if (x_ == nullptr) return false;
    // Replaces all earlier resources rather than adding to them. Xlib reads this property when a
    // connection is opened, so it reaches programs started after this call.
    XChangeProperty(x_, DefaultRootWindow(x_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(x_, False);
    return true;
}

std::string X11Session::window_class(unsigned long window) {
    XClassHint hint{};
    if (x_ == nullptr || XGetClassHint(x_, window, &hint) == 0) return {};
    // The name is copied before both strings of the hint, which Xlib allocated, are freed.
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

std::vector<std::uint32_t> X11Session::window_icon(unsigned long window) {
    if (x_ == nullptr) return {};
    // The limit is raised to 1 << 20, which is 1,048,576 items, because icons of several sizes
    // stand one after another in this property and would not fit in the default 4096.
    const std::vector<long> items = long_items(x_, window, "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
    std::vector<std::uint32_t> icon;
    // Where a long has 64 bits, Xlib may have extended the sign of an item with its top bit set;
    // the cast keeps the low 32 bits, which are the item itself.
    for (const long item : items) icon.push_back(static_cast<std::uint32_t>(item));
    return icon;
}

// Width and height are set to 0 first, so a failed capture gives an empty list and a size of 0 ×
// 0, never the caller's old values.
std::vector<std::uint32_t> X11Session::capture(unsigned long window, int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    width = 0;
    height = 0;
    if (x_ == nullptr) return pixels;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_, window, &attributes) == 0) return pixels;
    // The server refuses this for a window that is not viewable or reaches beyond the screen, and
    // it can vanish after its size was read. The ignored error then shows as a null image.
    XImage* image = XGetImage(x_, window, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    width = attributes.width;
    height = attributes.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // XGetPixel gives the server's pixel value; the masks turn any depth into 0x00RRGGBB.
    const auto channel = [](unsigned long value, unsigned long mask) {
        // A mask of 0 has no lowest bit, so the search for it below would never end.
        if (mask == 0) return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long top = mask >> shift;
        // Scales the channel so that its highest value becomes 255. For a red mask of 0xF800 the
        // shift is 11 and top is 31: a field of 31 gives 255, and one of 16 gives 4080 / 31,
        // rounded down to 131.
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

// Answers 0 as soon as the pixels match, otherwise the count of differing pixels at the last
// comparison, or −1 when the window never had the expected size. It looks at least once, even with
// a limit of 0.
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
            // Rows above first_row are not compared: with first_row 2 and a width of 100,
            // comparing starts at index 200.
            for (std::size_t i = static_cast<std::size_t>(first_row) * static_cast<std::size_t>(width); i < shown.size(); ++i) {
                differing += shown[i] != expected[i];
            }
            if (differing == 0) return 0;
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    } while (std::chrono::steady_clock::now() < deadline);
    return differing;
}

std::vector<std::uint32_t> X11Session::wait_until_still(unsigned long window, std::chrono::milliseconds quiet_for,
                                                         std::chrono::seconds limit, int& width, int& height) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint32_t> last = capture(window, width, height);
    auto unchanged_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(LOOK_PERIOD);
        std::vector<std::uint32_t> now = capture(window, width, height);
        // A failed capture counts as a change. Otherwise two failures in a row would be equal, and
        // a window that is gone would pass for a still one.
        if (now.empty() || now != last) {
            last = std::move(now);
            unchanged_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - unchanged_since >= quiet_for) {
            return last;
        }
    }
    // The limit passed without a long enough quiet stretch; empty tells that apart from a picture.
    return {};
}

int X11Session::shows_again_after_cover(unsigned long window, int width, int height, std::chrono::milliseconds quiet_for,
                                        std::chrono::seconds limit) {
    int still_width = 0;
    int still_height = 0;
    // The program's own picture before it is covered is what it must show again afterwards. The
    // limit applies to this wait and to the one after the cover separately, so the call may take
    // about twice as long.
    const std::vector<std::uint32_t> before = wait_until_still(window, quiet_for, limit, still_width, still_height);
    if (before.empty() || still_width != width || still_height != height || !cover_and_uncover(window)) return -1;
    return wait_until_shown(window, before, width, height, limit);
}

bool X11Session::cover_and_uncover(unsigned long window) {
    if (x_ == nullptr) return false;
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0;
    int y = 0;
    // The window's own x and y are relative to its parent, which may be a window manager's frame,
    // so its corner is translated to root coordinates for the cover to lie exactly over it.
    if (XGetWindowAttributes(x_, window, &attributes) == 0 ||
        XTranslateCoordinates(x_, window, DefaultRootWindow(x_), 0, 0, &x, &y, &child) == 0) {
        return false;
    }
    XSetWindowAttributes cover_attributes;
    // Keeps a window manager from framing, moving or focusing the cover.
    cover_attributes.override_redirect = True;
    cover_attributes.background_pixel = WhitePixel(x_, DefaultScreen(x_));
    const Window cover = XCreateWindow(x_, DefaultRootWindow(x_), x, y, static_cast<unsigned>(attributes.width),
                                       static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &cover_attributes);
    const bool painted = map_and_wait_until_painted(x_, cover);
    // The cover goes whether or not it was seen painted, so that it cannot stay over the window.
    // Removing it exposes the window beneath, which its program then has to repaint.
    XDestroyWindow(x_, cover);
    // Besides waiting for the server, this discards the events queued on x_, such as further
    // exposures of the cover.
    XSync(x_, True);
    return painted;
}

std::string X11Session::report(pid_t pid) {
    std::ostringstream text;
    ChildProcess* child = program(pid);
    if (pid == getpid()) {
        text << "the window's process is this test (" << pid << ")";
    } else if (child != nullptr && child->waited()) {
        // Already waited for: the answer it gave then (−1: killed, or no normal exit).
        text << "process " << pid << " has ended, its wait answered " << child->wait(std::chrono::milliseconds(0));
    } else {
        // WNOWAIT leaves the child's status in place, so a later wait for its exit code still
        // works. The structure is zeroed because a child that is still running leaves si_pid at 0,
        // which is how that case is told apart below.
        siginfo_t info{};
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
        // A window can vanish between the listing and this request. It is reported as gone, so the
        // count above still agrees with the lines.
        if (XGetWindowAttributes(x_, window, &attributes) == 0) {
            text << "\n  0x" << std::hex << window << std::dec << " gone";
            continue;
        }
        const char* state = attributes.map_state == IsViewable ? "viewable" : attributes.map_state == IsUnmapped ? "unmapped" : "unviewable";
        text << "\n  0x" << std::hex << window << std::dec << " \"" << window_name(x_, window) << "\" pid " << window_pid(x_, window) << ' '
             << state << ' ' << attributes.width << 'x' << attributes.height << '+' << attributes.x << '+' << attributes.y
             << (attributes.override_redirect != 0 ? " override-redirect" : "");
    }
    return text.str();
}
