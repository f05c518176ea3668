#include "platform/sdl/x_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <vector>

namespace {

// How long a window about to be mapped waits for the window manager to say how large its frame
// is. Window managers answer at once; one that says it answers and then does not costs the
// program this much at its start, and the frame is then counted once it is known.
constexpr auto FRAME_ANSWER_LIMIT = std::chrono::milliseconds(500);
// More than any frame is: a value beyond it is not one.
constexpr long LARGEST_FRAME_EDGE = 1000;

// The 32-bit items of `property` on `window` of `type`, at most `most`; none when it is not set
// so. Xlib gives 32-bit items as longs.
std::vector<long> long_items(Display* x, Window window, Atom property, Atom type, long most) {
    std::vector<long> items;
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, property, 0, most, False, type, &actual_type, &format, &count, &left, &data) == Success &&
        data != nullptr && actual_type == type && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        items.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

Atom atom(Display* x, const char* name) { return XInternAtom(x, name, False); }

// Whether a window manager runs that answers _NET_REQUEST_FRAME_EXTENTS, as its _NET_SUPPORTED
// says.
bool answers_frame_requests(Display* x, Window root) {
    const std::vector<long> supported = long_items(x, root, atom(x, "_NET_SUPPORTED"), XA_ATOM, 1024);
    return std::find(supported.begin(), supported.end(), static_cast<long>(atom(x, "_NET_REQUEST_FRAME_EXTENTS"))) != supported.end();
}

// Waits until a PropertyNotify of `property` on `window` comes, or `until`; true when it came.
bool wait_for_property(Display* x, Window window, Atom property, std::chrono::steady_clock::time_point until) {
    for (;;) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == property) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd readable{ConnectionNumber(x), POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left)) < 0) return false;
    }
}

}  // namespace

std::unique_ptr<XDesktop> XDesktop::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* x = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (x == nullptr) return nullptr;
    // Watched before anything is read, so that no change falls between the reading and the watch.
    XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
    XSelectInput(x, info.info.x11.window, PropertyChangeMask);
    XSync(x, False);
    return std::unique_ptr<XDesktop>(new XDesktop(x, info.info.x11.window));
}

XDesktop::XDesktop(_XDisplay* x, unsigned long window)
    : x_(x),
      window_(window),
      root_(DefaultRootWindow(x)),
      frame_extents_(atom(x, "_NET_FRAME_EXTENTS")),
      work_area_(atom(x, "_NET_WORKAREA")) {}

XDesktop::~XDesktop() { XCloseDisplay(x_); }

std::string XDesktop::resources() {
    std::string text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Xlib's XResourceManagerString keeps what the server had when the connection was made.
    if (XGetWindowProperty(x_, root_, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr && type == XA_STRING && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return text;
}

WindowFrame XDesktop::frame(bool ask_first) {
    const Atom extents = frame_extents_;
    if (ask_first && long_items(x_, window_, extents, XA_CARDINAL, 4).size() != 4 && answers_frame_requests(x_, root_)) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window_;
        request.xclient.message_type = atom(x_, "_NET_REQUEST_FRAME_EXTENTS");
        request.xclient.format = 32;
        XSendEvent(x_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(x_);
        wait_for_property(x_, window_, extents, std::chrono::steady_clock::now() + FRAME_ANSWER_LIMIT);
    }
    const std::vector<long> edges = long_items(x_, window_, extents, XA_CARDINAL, 4);
    if (edges.size() != 4) return {};
    const auto edge = [](long value) { return static_cast<int>(std::clamp(value, 0L, LARGEST_FRAME_EDGE)); };
    return {edge(edges[0]), edge(edges[1]), edge(edges[2]), edge(edges[3])};
}

bool XDesktop::changed() {
    bool any = false;
    while (XPending(x_) > 0) {
        XEvent event;
        XNextEvent(x_, &event);
        if (event.type != PropertyNotify) continue;
        const Atom property = event.xproperty.atom;
        any = any || (event.xproperty.window == root_ && (property == XA_RESOURCE_MANAGER || property == work_area_)) ||
              (event.xproperty.window == window_ && property == frame_extents_);
    }
    return any;
}
