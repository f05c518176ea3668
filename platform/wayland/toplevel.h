#pragma once
// The window as a toplevel of the desktop, and its frame: the compositor's own where it offers
// to draw one (xdg-decoration), else libdecor's, loaded at run time only then, else none at all.
// The window keeps its size, but for a maximized or fullscreen state, whose size it takes.
// Internal to the Wayland side.

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <string>

class Connection;
struct LibdecorFrame;

class Toplevel {
public:
    struct Events {
        std::function<void()> configured;  // the size and state below hold, for the next commit
        std::function<void()> close;       // the frame's close button
    };

    Toplevel(Connection& connection, int width, int height);
    ~Toplevel();
    Toplevel(const Toplevel&) = delete;
    Toplevel& operator=(const Toplevel&) = delete;

    // Makes `surface` the toplevel titled `title` and maps it; empty when that went, otherwise
    // why not. The compositor configures it later.
    std::string open(wl_surface* surface, const std::string& title, Events events);
    // Lets libdecor do what it does by itself (its frame's redraws): false when the
    // connection failed meanwhile.
    bool dispatch();
    void close();

    // The surface's size as last configured: the window's own, or the state's.
    int width() const { return width_; }
    int height() const { return height_; }
    // Maximized or fullscreen: the surface is the compositor's size, not the window's.
    bool filled() const { return filled_; }
    // Who draws the frame: "compositor", "libdecor" or "none".
    const char* frame() const;
    // Why libdecor gave up, when it did.
    const std::string& failure() const { return failure_; }

private:
    friend struct ToplevelListeners;
    void take_size(int width, int height, bool filled);

    Connection& connection_;
    int own_width_ = 0;
    int own_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool filled_ = false;
    Events events_;
    std::string failure_;

    // The toplevel of xdg-shell itself, framed by the compositor or by no one.
    struct xdg_surface* xdg_surface_ = nullptr;
    struct xdg_toplevel* xdg_toplevel_ = nullptr;
    struct zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    int pending_width_ = 0;
    int pending_height_ = 0;
    bool pending_filled_ = false;

    // Or libdecor's frame.
    std::unique_ptr<LibdecorFrame> libdecor_;
};
