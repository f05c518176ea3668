#pragma once
// What the X desktop says about the room a window has: the server's resources, where the
// desktop's scale is (Xft.dpi), and the frame the window manager draws around the window. Read
// and watched through an X connection of the SDL side's own, so that SDL's events stay SDL's.
// A file of its own, as Xlib names a type Screen, which the platform's screen is. Internal to
// the SDL side; the window thread alone calls it.

#include <memory>
#include <string>

#include "platform/linux/desktop_scale.h"

struct SDL_Window;
struct _XDisplay;

class XDesktop {
public:
    // Watches the desktop of `window` from now on; null on another video driver, or when the X
    // server cannot be reached again.
    static std::unique_ptr<XDesktop> watch(SDL_Window* window);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // The server's resources as they are now (the root window's RESOURCE_MANAGER, which desktops
    // change when the user changes the scale); empty when it has none.
    std::string resources();
    // The window's frame as the window manager has said it is (_NET_FRAME_EXTENTS); none without
    // a window manager that says. For a window not yet mapped, the window manager is asked first
    // (_NET_REQUEST_FRAME_EXTENTS) and its answer waited for a moment.
    WindowFrame frame(bool ask_first);
    // Whether the resources, the work area or the window's frame changed since the last call.
    // Never waits.
    bool changed();

private:
    XDesktop(_XDisplay* x, unsigned long window);

    _XDisplay* x_;
    unsigned long window_;
    unsigned long root_;
    unsigned long frame_extents_;  // the atoms of the properties watched
    unsigned long work_area_;
};
