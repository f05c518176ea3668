/*
 * Opens the connection to the Wayland compositor, binds the globals the window uses and follows
 * them as they come and go. Connecting installs the registry listener and makes two roundtrips,
 * during which global_added fills the members; from then on read_events sends requests and
 * dispatches events. The static listeners get their object back from the data pointer and update
 * it, and the window hears of changes through the callbacks in events_. Disconnecting destroys the
 * bound objects before the display they belong to.
 */
#include "platform/wayland/connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/wayland/diagnostics.h"

std::string Connection::connect(Events events) {
    // Kept before the first roundtrip, because a seat found there calls seat_bound at once.
    events_ = std::move(events);
    // What libwayland says while it looks for the compositor belongs to the line that says why
    // it found none.
    route_wayland_log();
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return connect_failure(errno);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registry_listener, this);
    // The globals, then what the bound ones say of themselves (the outputs' scales, the seat's
    // abilities).
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return display_failure(display_);
    // Also null when the compositor offers only an older version, which global_added passes over.
    // A missing xdg_wm_base is no error here: wm_base() then returns null.
    if (compositor_ == nullptr) return "the Wayland compositor has no wl_compositor of version 3";
    if (shm_ == nullptr) return "the Wayland compositor offers no shared-memory buffers (wl_shm)";
    return {};
}

void Connection::disconnect() {
    if (display_ == nullptr) return;
    if (fractional_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
    if (decoration_manager_ != nullptr) zxdg_decoration_manager_v1_destroy(decoration_manager_);
    if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
    outputs_.clear();
    let_go(seat_, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release, wl_seat_destroy);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // Disconnecting does not send what is queued, so the release requests above go out here.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    display_ = nullptr;
}

bool Connection::read_events(std::chrono::steady_clock::time_point until) {
    // libwayland refuses to prepare a read while events wait in the queue, so those are dispatched
    // first. Once it agrees, each path below must either read or cancel.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    // EAGAIN means the socket is full for now: the rest stays queued for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN && errno != EINTR) {
        wl_display_cancel_read(display_);
        return false;
    }
    // A time already past gives zero, so ppoll looks at the socket without waiting. With 1.5 s
    // left, the timeout is 1 s and 500,000,000 ns.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
    pollfd socket{wl_display_get_fd(display_), POLLIN, 0};
    const int ready = ppoll(&socket, 1, &timeout, nullptr);
    if (ready > 0 && (socket.revents & POLLIN) != 0) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
        // The socket closed or failed; a signal in the wait is only a shorter wait.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return false;
    }
    // Reading only queues the events; their listeners run here, on the calling thread.
    return wl_display_dispatch_pending(display_) >= 0;
}

Output* Connection::output_of(wl_output* output) const {
    for (const auto& known : outputs_)
        if (known->output == output) return known.get();
    return nullptr;
}

void Connection::global_added(std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string_view named(interface);
    if (named == wl_compositor_interface.name && version >= 3 && compositor_ == nullptr) {
        // Bound at the lower of the offered version and 4: an offer of 6 gives 4, an offer of 3
        // gives 3.
        compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry_, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (named == wl_shm_interface.name && shm_ == nullptr) {
        shm_ = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
    } else if (named == wl_seat_interface.name) {
        // The first seat is the user's; a second one (a remote desktop's, say) stays unused
        // unless the first goes.
        if (seat_ == nullptr) {
            bind_seat(name, version);
        } else {
            other_seats_.emplace_back(name, version);
        }
    } else if (named == wl_output_interface.name && version >= 2) {
        // Version 2 is the first with the scale and done events.
        auto output = std::make_unique<Output>();
        output->name = name;
        output->connection = this;
        output->output = static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 3u)));
        // The listener keeps this raw pointer. It stays valid when the unique_ptr moves into the
        // vector, as the Output itself does not move.
        wl_output_add_listener(output->output, &output_listener, output.get());
        outputs_.push_back(std::move(output));
    } else if (named == xdg_wm_base_interface.name && wm_base_ == nullptr) {
        wm_base_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry_, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wm_base_, &wm_base_listener, this);
    } else if (named == zxdg_decoration_manager_v1_interface.name && decoration_manager_ == nullptr) {
        decoration_manager_ =
            static_cast<zxdg_decoration_manager_v1*>(wl_registry_bind(registry_, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (named == wp_fractional_scale_manager_v1_interface.name && fractional_manager_ == nullptr) {
        fractional_manager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry_, name, &wp_fractional_scale_manager_v1_interface, 1));
    }
}

void Connection::bind_seat(std::uint32_t name, std::uint32_t version) {
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, 5u)));
    seat_name_ = name;
    if (events_.seat_bound) events_.seat_bound(seat_);
}

void Connection::global_removed(std::uint32_t name) {
    // Done first, so that a seat that has gone cannot be chosen as the successor below.
    std::erase_if(other_seats_, [&](const auto& seat) { return seat.first == name; });
    if (seat_ != nullptr && name == seat_name_) {
        // Told while the seat still exists, so that the window can let go of it first.
        if (events_.seat_removed) events_.seat_removed();
        let_go(seat_, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release, wl_seat_destroy);
        if (!other_seats_.empty()) {
            // Copied, not referenced, because the next line erases the entry.
            const auto [next, version] = other_seats_.front();
            other_seats_.erase(other_seats_.begin());
            bind_seat(next, version);
        }
        return;
    }
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        if ((*it)->name != name) continue;
        // The window forgets the output before it goes.
        const std::unique_ptr<Output> gone = std::move(*it);
        // Taken out of the list before the event, so that output_of no longer finds it; `gone`
        // destroys the Output on return, after the window has heard.
        outputs_.erase(it);
        if (events_.output_removed) events_.output_removed();
        return;
    }
}

const wl_registry_listener Connection::registry_listener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<Connection*>(data)->global_added(name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) { static_cast<Connection*>(data)->global_removed(name); },
};

// Mode and scale events only store their values, and the window is told at done. A scale factor of
// 6 is stored as 4, and 0 as 1.
const wl_output_listener Connection::output_listener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*, const char*,
       std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t, std::int32_t, std::int32_t refresh) {
        // Modes listed but not in use are skipped. The rate is in millihertz, 59,940 for 59.94 Hz,
        // and a negative one becomes 0.
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<Output*>(data)->refresh_millihertz = std::clamp(refresh, 0, 1'000'000);
    },
    // done: what the output said before it holds together.
    [](void* data, wl_output*) {
        const Connection& connection = *static_cast<Output*>(data)->connection;
        if (connection.events_.output_changed) connection.events_.output_changed();
    },
    [](void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = std::clamp(factor, 1, LARGEST_SCALE); },
    // The name and description of version 4, never bound.
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

// The compositor asks whether the program still answers.
const xdg_wm_base_listener Connection::wm_base_listener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};
