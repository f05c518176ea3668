#pragma once
// The connection to the Wayland compositor and the globals of it that the window uses: the
// compositor, shared memory, the outputs and their scales, the first seat, fractional scale.
// Internal to the Wayland side; its thread alone makes these calls.

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wayland/fractional-scale-v1.h"
#include "wayland/xdg-decoration-unstable-v1.h"
#include "wayland/xdg-shell.h"

// Window pixels across and down per screen pixel at most: an output that claims more gets this
// many, so that a buffer stays within reason.
inline constexpr int LARGEST_SCALE = 4;

// Lets go of an input or output object: with its interface's release request where the version
// bound has one, so that the compositor forgets it too, and destroyed otherwise.
template <typename Proxy>
void let_go(Proxy*& proxy, std::uint32_t release_since, void (*release)(Proxy*), void (*destroy)(Proxy*)) {
    if (proxy == nullptr) return;
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(proxy)) >= release_since) {
        release(proxy);
    } else {
        destroy(proxy);
    }
    proxy = nullptr;
}

// Destroys an object the side holds, when it holds one, and forgets it.
template <typename Object>
void destroy_held(Object*& object, void (*destroy)(Object*)) {
    if (object != nullptr) destroy(object);
    object = nullptr;
}

class Connection;

// An output the compositor has, and its whole scale.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
    int refresh_millihertz = 0;
    Connection* connection = nullptr;
    ~Output() { let_go(output, WL_OUTPUT_RELEASE_SINCE_VERSION, wl_output_release, wl_output_destroy); }
};

class Connection {
public:
    // What the window hears of the globals as they come and go.
    struct Events {
        std::function<void(wl_seat*)> seat_bound;  // the seat the window takes input from
        std::function<void()> seat_removed;        // that seat went: the window lets go of it
        std::function<void()> output_removed;
        std::function<void()> output_changed;  // an output came, or told of a new scale
    };

    Connection() = default;
    ~Connection() { disconnect(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to the compositor that the environment names and binds its globals; empty once
    // it has every one the window needs, otherwise why not.
    std::string connect(Events events);
    // Lets go of the globals and the connection; the window's own objects must be gone first.
    void disconnect();

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    wp_fractional_scale_manager_v1* fractional_manager() const { return fractional_manager_; }
    xdg_wm_base* wm_base() const { return wm_base_; }
    // Where the compositor draws windows' frames itself; null where it does not.
    zxdg_decoration_manager_v1* decoration_manager() const { return decoration_manager_; }
    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
    Output* output_of(wl_output* output) const;

    // Sends what is queued, then waits on the socket until `until` at most (not at all when it
    // has passed) for the compositor's events, and dispatches what came: false when the
    // connection failed.
    bool read_events(std::chrono::steady_clock::time_point until);

private:
    void global_added(std::uint32_t name, const char* interface, std::uint32_t version);
    void global_removed(std::uint32_t name);
    void bind_seat(std::uint32_t name, std::uint32_t version);

    static const wl_registry_listener registry_listener;
    static const wl_output_listener output_listener;
    static const xdg_wm_base_listener wm_base_listener;

    Events events_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;  // the first, the user's; none where the compositor has no input
    std::uint32_t seat_name_ = 0;
    // Seats offered besides the one bound, by global name and version: one takes its place.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> other_seats_;
    wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
    xdg_wm_base* wm_base_ = nullptr;
    zxdg_decoration_manager_v1* decoration_manager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};
