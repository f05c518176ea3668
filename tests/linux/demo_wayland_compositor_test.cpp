// The built demo on a compositor of the test's own, which does what weston cannot be made to do
// while a client runs: it changes its output's scale, draws windows' frames itself
// (xdg-decoration), and configures the window fullscreen. It has no seat. It keeps a copy of
// every buffer committed to the window's surface, and the sizes of the buffers the demo holds.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "testing/child_process.h"
#include "testing/demo_scene.h"
#include "testing/demo_window.h"
#include "testing/process_probe.h"
#include "testing/temp_folder.h"
#include "xdg-decoration-unstable-v1-server.h"
#include "xdg-shell-server.h"

namespace {

constexpr int WIDTH = DEMO_WIDTH;
constexpr int HEIGHT = DEMO_HEIGHT;
constexpr int OVERLAY_BOTTOM = DemoWindowTest::OVERLAY_BOTTOM;

// What the compositor saw, guarded by its mutex.
struct Seen {
    // Row by row without padding, `width` times `height` entries, each 0xRRGGBB with the top byte
    // cleared so that it compares directly with an expected colour.
    std::vector<std::uint32_t> pixels;  // the last buffer committed to a toplevel's surface
    int width = 0;
    int height = 0;
    // The buffer scale in force at that commit, as the client set it, which can differ from the
    // output's scale until the client has followed a change.
    int scale = 1;
    int commits = 0;
    std::vector<std::pair<int, int>> live_buffers;  // the client's wl_buffers, width and height
    // The mode the client last asked for, not the one it was answered with; 0 while it has asked
    // for none.
    std::uint32_t decoration_mode = 0;
    // Counts binds and is not lowered by a release, so it reads 2 once one seat has been replaced
    // by another.
    int seats_bound = 0;
    int seats_released = 0;  // by the client's release request
};

// Runs a Wayland display on a thread of its own. After the constructor, the display, the resources
// and the lists of outputs, surfaces and seats are touched by that thread alone, until the
// destructor has joined it. Tests reach it in two ways: `ask` queues work for the loop, and `seen`
// or `wait_until` read the guarded record. Anything new that a test calls must take one of these
// ways, since libwayland's server objects are not made for use from several threads.
class TestCompositor {
public:
    // `fullscreen`: the toplevel is configured fullscreen at the output's size.
    TestCompositor(const std::string& socket, int scale, int output_width, int output_height, bool fullscreen)
        : scale_(scale), output_width_(output_width), output_height_(output_height), fullscreen_(fullscreen) {
        // Drops libwayland's own server messages, which would otherwise go to the test's standard
        // error.
        wl_log_set_handler_server([](const char*, va_list) {});
        display_ = wl_display_create();
        // Adds the wl_shm global; the buffers made through it are the ones `commit` can read.
        wl_display_init_shm(display_);
        // At version 4 a surface has `set_buffer_scale` and `damage_buffer` but no preferred-scale
        // event, which came with version 6, so the scale reaches the client through wl_output
        // alone.
        wl_global_create(display_, &wl_compositor_interface, 4, this, bind_answered_by<&wl_compositor_interface, &compositor_calls>);
        wl_global_create(display_, &wl_output_interface, 3, this, bind_output);
        wl_global_create(display_, &xdg_wm_base_interface, 1, this, bind_answered_by<&xdg_wm_base_interface, &wm_base_calls>);
        wl_global_create(display_, &zxdg_decoration_manager_v1_interface, 1, this,
                         bind_answered_by<&zxdg_decoration_manager_v1_interface, &decoration_manager_calls>);
        // The socket is made in the folder that XDG_RUNTIME_DIR names in this process, so the
        // variable must be set before the constructor runs. A failure is kept for `added` to tell,
        // and the loop runs all the same.
        added_ = wl_display_add_socket(display_, socket.c_str()) == 0;
        frame_timer_ = wl_event_loop_add_timer(wl_display_get_event_loop(display_), frame_tick, this);
        wl_event_source_timer_update(frame_timer_, 16);
        // Started last, because the loop uses the display, the globals and the timer at once.
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                run_asked();
                // Waits at most 10 ms for a client or the timer, which bounds how long queued work
                // or a stop request goes unnoticed. The flush after it sends the events that the
                // work and the handlers have only put into the clients' buffers.
                wl_event_loop_dispatch(loop, 10);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~TestCompositor() {
        stop_ = true;
        // Joined before anything is torn down: from here on this thread is the only one that uses
        // the display.
        thread_.join();
        for (wl_global* seat : removed_seats_) wl_global_destroy(seat);
        wl_event_source_remove(frame_timer_);
        // Destroying the clients destroys their resources, whose handlers still erase from
        // `outputs_` and `surfaces_` and free each `Surface`. It must therefore come while the
        // members are alive and before the display goes.
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    bool added() const { return added_; }

    // Tells the output's scale to every client, as a compositor does when the user changes it.
    void change_scale(int scale) {
        ask([this, scale] {
            // Stored before it is sent, so an output bound later, or a toplevel configured later,
            // uses the new scale too. This runs on the loop's thread, where `scale_` is read, and
            // so needs no lock.
            scale_ = scale;
            for (wl_resource* output : outputs_) {
                wl_output_send_scale(output, scale);
                // Closes the group of output events: a client applies the new scale when `done`
                // arrives.
                wl_output_send_done(output);
            }
        });
    }

    // Offers a seat (with neither keyboard nor pointer), or takes the last one offered away.
    void add_seat() {
        ask([this] { seats_.push_back(wl_global_create(display_, &wl_seat_interface, 5, this, bind_seat)); });
    }
    // Takes away the oldest seat still offered, where `remove_seat` takes the newest. Both return
    // before the work has run, and both need a seat to be there by then, as `front` and `back` of
    // an empty vector are undefined.
    void ask_remove_first_seat() {
        ask([this] {
            // Withdraws the seat from the registry but keeps the global, so a client that binds it
            // before it has read the removal gets an object and not a protocol error. That is why
            // it is kept in `removed_seats_` and destroyed only once the loop has ended.
            wl_global_remove(seats_.front());
            removed_seats_.push_back(seats_.front());
            seats_.erase(seats_.begin());
        });
    }
    void remove_seat() {
        ask([this] {
            wl_global_remove(seats_.back());
            removed_seats_.push_back(seats_.back());
            seats_.pop_back();
        });
    }

    // Waits until `done` holds for what the compositor saw: whether it did within `limit`.
    bool wait_until(const std::function<bool(const Seen&)>& done, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard guard(mutex_);
                if (done(seen_)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Returns a copy, pixels included, so the caller has one consistent state however many commits
    // follow.
    Seen seen() {
        std::lock_guard guard(mutex_);
        return seen_;
    }

private:
    // The state of one wl_surface. The surface's resource owns it through its user data, and the
    // resource's destroy handler frees it; `surfaces_` only refers to it.
    struct Surface {
        TestCompositor* compositor = nullptr;
        // The buffer attached since the last commit, or null when there is none.
        wl_resource* pending = nullptr;
        // Kept from one commit to the next, since a client sets its buffer scale only when that
        // changes.
        int pending_scale = 1;
        bool toplevel = false;
        // Whether the enter events have been sent, which happens once, at the first commit with a
        // buffer.
        bool entered = false;
        // Frame callbacks not yet answered; `frame_tick` empties the list.
        std::vector<wl_resource*> frames;
    };

    // Valid only for resources whose user data is the compositor. A wl_surface carries its
    // `Surface`, an xdg_surface carries the wl_surface's resource, a frame callback carries a
    // `Surface` or null, and a region carries null: none of these may be passed here.
    static TestCompositor& of(wl_resource* resource) { return *static_cast<TestCompositor*>(wl_resource_get_user_data(resource)); }

    void ask(std::function<void()> work) {
        std::lock_guard guard(asked_mutex_);
        asked_.push_back(std::move(work));
    }
    // Swaps the queue out under the lock and runs it without, so work may take `mutex_` or call
    // `ask` itself, and a test that queues more does not wait for it. Work runs in the order it
    // was asked for.
    void run_asked() {
        std::vector<std::function<void()>> asked;
        {
            std::lock_guard guard(asked_mutex_);
            asked.swap(asked_);
        }
        for (auto& work : asked) work();
    }

    // Answers the waiting frame callbacks about 60 times a second, which paces a client that draws
    // one picture per callback.
    static int frame_tick(void* data) {
        auto& compositor = *static_cast<TestCompositor*>(data);
        for (Surface* surface : compositor.surfaces_) {
            std::vector<wl_resource*> frames;
            // The surface's list is emptied first, so the destroy handler, which erases from that
            // list, cannot change the vector being walked here.
            frames.swap(surface->frames);
            for (wl_resource* callback : frames) {
                // With null user data the destroy handler knows that the callback is in no list
                // any more.
                wl_resource_set_user_data(callback, nullptr);
                wl_callback_send_done(callback, 0);
                wl_resource_destroy(callback);
            }
        }
        // A timer of the event loop fires once, so each tick sets the next.
        wl_event_source_timer_update(compositor.frame_timer_, 16);
        return 0;
    }

    void commit(wl_resource* surface_resource, Surface& surface) {
        // A commit with no new buffer changes nothing here: the last picture stays in `seen_`, and
        // no release is sent.
        if (surface.pending == nullptr) return;
        wl_shm_buffer* buffer = wl_shm_buffer_get(surface.pending);
        // The first part is null for a buffer that is not shared memory. Surfaces without the
        // toplevel role, such as a cursor's, are not recorded, but their buffers are released
        // below like the others.
        if (buffer != nullptr && surface.toplevel) {
            const int width = wl_shm_buffer_get_width(buffer);
            const int height = wl_shm_buffer_get_height(buffer);
            const int stride = wl_shm_buffer_get_stride(buffer);
            // Held for the whole copy, so no reader sees the new size with old pixels or a
            // half-copied picture.
            std::lock_guard guard(mutex_);
            seen_.width = width;
            seen_.height = height;
            seen_.scale = surface.pending_scale;
            seen_.pixels.resize(static_cast<std::size_t>(width) * height);
            // Between begin and end, libwayland handles the fault that reading would raise if the
            // client had shrunk the memory behind the buffer.
            wl_shm_buffer_begin_access(buffer);
            const auto* data = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(buffer));
            for (int row = 0; row < height; ++row) {
                // The stride is in bytes and may be larger than four times the width, so each row
                // is found from it, while the copy is packed.
                const auto* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(row) * stride);
                for (int column = 0; column < width; ++column) seen_.pixels[static_cast<std::size_t>(row) * width + column] = line[column] & 0xFFFFFF;
            }
            wl_shm_buffer_end_access(buffer);
            ++seen_.commits;
        }
        // A copy was taken: the client may have the buffer back at once.
        wl_buffer_send_release(surface.pending);
        surface.pending = nullptr;
        if (!surface.entered) {
            for (wl_resource* output : outputs_) {
                // An event may only name objects of the client it goes to, so the surface enters
                // only the outputs that its own client has bound.
                if (wl_resource_get_client(output) == wl_resource_get_client(surface_resource)) wl_surface_send_enter(surface_resource, output);
            }
            surface.entered = true;
        }
    }

    // ---- Globals -----------------------------------------------------------------------------

    // The bind of a global whose object only answers its requests with `calls`.
    template <const wl_interface* interface, auto calls>
    static void bind_answered_by(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource* resource = wl_resource_create(client, interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, calls, data, nullptr);
    }
    static void bind_output(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto& compositor = *static_cast<TestCompositor*>(data);
        wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
        // The handler runs for a release as well as for a client that disconnects, so `outputs_`
        // holds only live resources and `change_scale` can send to each of them.
        wl_resource_set_implementation(resource, &output_calls, data, [](wl_resource* gone) {
            auto& outputs = of(gone).outputs_;
            std::erase(outputs, gone);
        });
        compositor.outputs_.push_back(resource);
        wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "test", WL_OUTPUT_TRANSFORM_NORMAL);
        // The size is in physical pixels, not divided by the scale, and the refresh rate is in
        // millihertz: 60000 is 60 Hz.
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, compositor.output_width_, compositor.output_height_, 60000);
        wl_output_send_scale(resource, compositor.scale_);
        wl_output_send_done(resource);
    }

    static void bind_seat(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto& compositor = *static_cast<TestCompositor*>(data);
        wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &seat_calls, data, nullptr);
        {
            std::lock_guard guard(compositor.mutex_);
            ++compositor.seen_.seats_bound;
        }
        // No capabilities: no pointer, keyboard or touch, so the requests for them in `seat_calls`
        // can stay empty.
        wl_seat_send_capabilities(resource, 0);
        wl_seat_send_name(resource, "test");
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    // ---- wl_compositor, wl_surface, wl_region ----------------------------------------------

    static const struct wl_region_interface region_calls;
    static const struct wl_surface_interface surface_calls;

    static Surface& surface_of(wl_resource* resource) { return *static_cast<Surface*>(wl_resource_get_user_data(resource)); }

    static const struct wl_compositor_interface compositor_calls;

    static const struct wl_output_interface output_calls;
    static const struct wl_seat_interface seat_calls;

    // ---- xdg-shell and xdg-decoration ------------------------------------------------------

    static const struct xdg_toplevel_interface toplevel_calls;

    static const struct xdg_surface_interface xdg_surface_calls;

    static const struct xdg_wm_base_interface wm_base_calls;

    static const struct zxdg_toplevel_decoration_v1_interface decoration_calls;

    static const struct zxdg_decoration_manager_v1_interface decoration_manager_calls;

    wl_display* display_ = nullptr;
    wl_event_source* frame_timer_ = nullptr;
    int scale_ = 1;
    int output_width_ = 0;
    int output_height_ = 0;
    bool fullscreen_ = false;
    bool added_ = false;
    std::vector<wl_resource*> outputs_;
    std::vector<Surface*> surfaces_;
    std::vector<wl_global*> seats_;
    std::vector<wl_global*> removed_seats_;  // destroyed with the display
    std::mutex mutex_;
    Seen seen_;
    std::mutex asked_mutex_;
    std::vector<std::function<void()>> asked_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// In this table and those below the place of an entry decides which request it answers, so the
// order must stay that of the protocol. An empty handler still has to be there, because libwayland
// calls through the table for each request that comes.
const struct wl_region_interface TestCompositor::region_calls = {
    destroy, [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}};

const struct wl_compositor_interface TestCompositor::compositor_calls = {
    [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
        auto* state = new Surface;
            state->compositor = &of(resource);
        of(resource).surfaces_.push_back(state);
        wl_resource_set_implementation(surface, &surface_calls, state, [](wl_resource* gone) {
            Surface* state = &surface_of(gone);
            std::erase(state->compositor->surfaces_, state);
            // Callbacks can outlive their surface. Clearing their user data keeps their own
            // destroy handler from reaching into the state freed on the next line.
            for (wl_resource* callback : std::vector<wl_resource*>(state->frames)) wl_resource_set_user_data(callback, nullptr);
            delete state;
        });
    },
    [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        wl_resource* region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
        wl_resource_set_implementation(region, &region_calls, nullptr, nullptr);
    },
};

const struct wl_output_interface TestCompositor::output_calls = {destroy};

// Titles, size limits and requests to maximize or go fullscreen are ignored; the one configure
// that `get_toplevel` sends settles the window's size and state.
const struct xdg_toplevel_interface TestCompositor::toplevel_calls = {
    destroy,
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, const char*) {},
    [](wl_client*, wl_resource*, const char*) {},
    [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::uint32_t) {},
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource*) {},
};

const struct xdg_surface_interface TestCompositor::xdg_surface_calls = {
    destroy,
    [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        auto* surface = static_cast<wl_resource*>(wl_resource_get_user_data(resource));
        TestCompositor& compositor = *surface_of(surface).compositor;
        // From now on `commit` records this surface's buffers.
        surface_of(surface).toplevel = true;
        wl_resource* toplevel = wl_resource_create(client, &xdg_toplevel_interface, wl_resource_get_version(resource), id);
        wl_resource_set_implementation(toplevel, &toplevel_calls, &compositor, nullptr);
        wl_array states;
        wl_array_init(&states);
        if (compositor.fullscreen_) {
            *static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t))) = XDG_TOPLEVEL_STATE_FULLSCREEN;
            // A configure speaks in surface units, so the output's pixels are divided by its
            // scale: 2000 x 1520 at scale 2 would give 1000 x 760.
            xdg_toplevel_send_configure(toplevel, compositor.output_width_ / compositor.scale_, compositor.output_height_ / compositor.scale_, &states);
        } else {
            // Zero for width and height leaves the size to the client.
            xdg_toplevel_send_configure(toplevel, 0, 0, &states);
        }
        wl_array_release(&states);
        // Must follow the toplevel's configure, as it closes the group and tells the client to
        // apply it. The serial can be a constant because the acknowledgement is not looked at.
        xdg_surface_send_configure(resource, 1);
    },
    [](wl_client*, wl_resource*, std::uint32_t, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*, std::uint32_t) {},
};

const struct xdg_wm_base_interface TestCompositor::wm_base_calls = {
    destroy,
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client* client, wl_resource* resource, std::uint32_t id, wl_resource* surface) {
        wl_resource* xdg = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(resource), id);
        // The user data is the wl_surface's resource, through which `get_toplevel` finds the
        // surface's state.
        wl_resource_set_implementation(xdg, &xdg_surface_calls, surface, nullptr);
    },
    [](wl_client*, wl_resource*, std::uint32_t) {},
};

const struct zxdg_toplevel_decoration_v1_interface TestCompositor::decoration_calls = {
    destroy,
    [](wl_client*, wl_resource* resource, std::uint32_t mode) {
        TestCompositor& compositor = of(resource);
        {
            std::lock_guard guard(compositor.mutex_);
            compositor.seen_.decoration_mode = mode;
        }
        // The answer is the server-side mode whatever was asked for; the request itself is kept in
        // `seen_` for the test to check.
        zxdg_toplevel_decoration_v1_send_configure(resource, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    },
    [](wl_client*, wl_resource*) {},
};

const struct zxdg_decoration_manager_v1_interface TestCompositor::decoration_manager_calls = {
    destroy,
    [](wl_client* client, wl_resource* resource, std::uint32_t id, wl_resource*) {
        wl_resource* decoration = wl_resource_create(client, &zxdg_toplevel_decoration_v1_interface, wl_resource_get_version(resource), id);
        wl_resource_set_implementation(decoration, &decoration_calls, wl_resource_get_user_data(resource), nullptr);
    },
};

// Damage is ignored because `commit` copies the whole buffer each time.
const struct wl_surface_interface TestCompositor::surface_calls = {
    destroy,
    [](wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t, std::int32_t) { surface_of(resource).pending = buffer; },
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        Surface* surface = &surface_of(resource);
        wl_resource_set_implementation(callback, nullptr, surface, [](wl_resource* gone) {
            // A callback answered, or one whose surface went first, is in no list.
            if (auto* surface = static_cast<Surface*>(wl_resource_get_user_data(gone))) std::erase(surface->frames, gone);
        });
        surface->frames.push_back(callback);
    },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource* resource) { surface_of(resource).compositor->commit(resource, surface_of(resource)); },
    [](wl_client*, wl_resource*, std::int32_t) {},
    [](wl_client*, wl_resource* resource, std::int32_t scale) { surface_of(resource).pending_scale = scale; },
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
};

const struct wl_seat_interface TestCompositor::seat_calls = {
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource* resource) {
        TestCompositor& compositor = of(resource);
        {
            std::lock_guard guard(compositor.mutex_);
            ++compositor.seen_.seats_released;
        }
        wl_resource_destroy(resource);
    },
};

// The sizes of the demo's shared-memory buffers mapped now, from its maps: the buffers it holds.
std::vector<long> buffer_mappings(pid_t pid) {
    std::vector<long> sizes;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("lightdemo-window") == std::string::npos) continue;
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        sizes.push_back(static_cast<long>(std::stoul(line.substr(dash + 1, space - dash - 1), nullptr, 16) -
                                          std::stoul(line.substr(0, dash), nullptr, 16)));
    }
    return sizes;
}

// Matches any part of a line, so a name without its suffix finds every version of the library. It
// is also false when the maps cannot be read, so the process must be running for that answer to
// mean something.
bool maps_library(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

// Pixels of `seen` that differ from `expected` shown with `block` × `block` pixels per screen
// pixel at (`left`, `top`), from row `first_row` down, with black everywhere else.
int differing(const Seen& seen, const std::vector<std::uint32_t>& expected, int block, int left, int top, int first_row) {
    int count = 0;
    for (int y = 0; y < seen.height; ++y) {
        for (int x = 0; x < seen.width; ++x) {
            const int column = (x - left) / block;
            const int row = (y - top) / block;
            // Integer division rounds towards zero, so the two lower bounds are tested on the
            // pixels themselves: with `left` 50 and `block` 2, x = 49 gives -1 / 2 = 0, which
            // would pass for column 0.
            const bool inside = x >= left && y >= top && column < WIDTH && row < HEIGHT;
            if (inside && row < first_row) continue;
            const std::uint32_t want = inside ? expected[static_cast<std::size_t>(row) * WIDTH + column] : 0;
            if (seen.pixels[static_cast<std::size_t>(y) * seen.width + x] != want) ++count;
        }
    }
    return count;
}

class DemoOnTestCompositor : public testing::Test {
protected:
    // The assertions in here only leave this function, so the tests wrap the call in
    // `ASSERT_NO_FATAL_FAILURE` to stop as well.
    void start(int scale, int output_width, int output_height, bool fullscreen) {
        background_ = read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp");
        ASSERT_EQ(background_.size(), static_cast<std::size_t>(WIDTH * HEIGHT)) << "the build makes ow.bmp";
        // Set in the test's own process because the compositor makes its socket in that folder;
        // the demo is given the same folder in its environment below.
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        compositor_ = std::make_unique<TestCompositor>("test-compositor", scale, output_width, output_height, fullscreen);
        ASSERT_TRUE(compositor_->added());
        ChildSetup setup;
        setup.argv = {LIGHTDEMO_BINARY_DIR "/demo/lightdemo"};
        setup.directory = LIGHTDEMO_BINARY_DIR;
        setup.environment = {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_.path().string(), "WAYLAND_DISPLAY=test-compositor",
                             "LIGHTDEMO_WINDOW=wayland"};
        // Passes the sanitizers' settings on, so a demo built with one runs under the same options
        // as the test.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) setup.environment.push_back(std::string(name) + "=" + value);
        }
        // Captured so that `end` can check that it is empty.
        setup.err = ChildOutput::capture;
        demo_ = std::make_unique<ChildProcess>(std::move(setup));
        ASSERT_TRUE(demo_->started());
    }

    // Waits until the last commit is `width` × `height` at buffer scale `scale` and shows the red
    // light's frame as `block` × `block` squares at (`left`, `top`) on black; the count of pixels
    // that differed at the last look.
    int wait_for_frame(int width, int height, int scale, int block, int left, int top) {
        const std::vector<std::uint32_t> expected = lit_scene(background_, 0xFF0000);
        // Stays -1 when no commit of the wanted size and scale was seen, which sets that failure
        // apart from a picture with wrong pixels.
        int last = -1;
        compositor_->wait_until(
            [&](const Seen& seen) {
                // Checked first because `differing` goes by the size in `seen` and would count a
                // picture of another size as wrong pixels.
                if (seen.width != width || seen.height != height || seen.scale != scale) return false;
                last = differing(seen, expected, block, left, top, OVERLAY_BOTTOM);
                return last == 0;
            },
            std::chrono::seconds(30));
        return last;
    }

    std::string report() {
        const Seen seen = compositor_->seen();
        return "last commit " + std::to_string(seen.width) + " x " + std::to_string(seen.height) + " at scale " +
               std::to_string(seen.scale) + " after " + std::to_string(seen.commits) + " commits";
    }

    // Ends the demo as the session does, and checks that it said nothing.
    void end() {
        kill(demo_->pid(), SIGTERM);
        demo_->wait(std::chrono::milliseconds(10000));
        EXPECT_EQ(demo_->err(), "");
    }

    // Members are destroyed in reverse order: the demo goes before the compositor it is connected
    // to, and the folder with the socket goes after both.
    TempFolder runtime_{"test-compositor-"};
    std::unique_ptr<TestCompositor> compositor_;
    std::unique_ptr<ChildProcess> demo_;
    std::vector<std::uint32_t> background_;
};

// A buffer's bytes as mapped, in whole pages.
long mapped_bytes(long bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    return (bytes + page - 1) / page * page;
}
constexpr long BYTES_AT_1 = static_cast<long>(WIDTH) * HEIGHT * 4;

// 1 → 2 → 1 while the demo runs, with no move between outputs: after each change the picture is
// presented again at the new scale with exact squares, and the buffers of the old scale are
// gone from the demo's memory. The first commit is already at the output's scale of 2.
TEST_F(DemoOnTestCompositor, FollowsAChangeOfTheOutputsScaleWhole) {
    ASSERT_NO_FATAL_FAILURE(start(2, 2000, 1520, false));
    ASSERT_TRUE(compositor_->wait_until([](const Seen& seen) { return seen.commits > 0; }, std::chrono::seconds(30))) << report();
    {
        const Seen first = compositor_->seen();
        EXPECT_EQ(first.scale, 2) << "the first commit";
    }
    struct Step {
        int scale;
        long bytes;
    };
    // The first step repeats the scale the output already has, which checks the starting picture
    // and its buffers before the first real change. Doubling the scale doubles both sides, hence
    // four times the bytes.
    for (const Step step : {Step{2, mapped_bytes(4 * BYTES_AT_1)}, Step{1, mapped_bytes(BYTES_AT_1)}, Step{2, mapped_bytes(4 * BYTES_AT_1)},
                            Step{1, mapped_bytes(BYTES_AT_1)}}) {
        compositor_->change_scale(step.scale);
        EXPECT_EQ(wait_for_frame(WIDTH * step.scale, HEIGHT * step.scale, step.scale, step.scale, 0, 0), 0)
            << "at scale " << step.scale << ": " << report();
        std::vector<long> mapped;
        // Used here only to poll, as the condition looks at the process and not at `Seen`: the
        // demo may unmap its old buffers some time after the new picture is committed.
        compositor_->wait_until(
            [&](const Seen&) {
                mapped = buffer_mappings(demo_->pid());
                return std::all_of(mapped.begin(), mapped.end(), [&](long bytes) { return bytes == step.bytes; });
            },
            std::chrono::seconds(30));
        // Needed because `all_of` holds for an empty list, so the wait alone would accept a demo
        // with no buffer mapped.
        EXPECT_FALSE(mapped.empty());
        for (const long bytes : mapped) EXPECT_EQ(bytes, step.bytes) << "a buffer of another scale still mapped at scale " << step.scale;
    }
    end();
}

// Where the compositor draws the frame, the demo asks it to, and loads no decoration library:
// neither libdecor's plugin nor cairo.
TEST_F(DemoOnTestCompositor, TheCompositorsFrameAndNoDecorationLibrary) {
    ASSERT_NO_FATAL_FAILURE(start(1, 1000, 760, false));
    // Waiting for the finished picture first means that the window is set up by the time the mode
    // and the loaded libraries are looked at.
    EXPECT_EQ(wait_for_frame(WIDTH, HEIGHT, 1, 1, 0, 0), 0) << report();
    EXPECT_EQ(compositor_->seen().decoration_mode, static_cast<std::uint32_t>(ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE));
    for (const char* library : {"libdecor-cairo", "libcairo", "libpango"}) EXPECT_FALSE(maps_library(demo_->pid(), library)) << library;
    // Recorded in the test's results for information; no limit is checked.
    RecordProperty("resident_kib", std::to_string(resident_kib_of(std::to_string(demo_->pid()))));
    end();
}

// Fullscreen on an output of 1700 x 1300 at scale 1: the frame at 2 x 2 pixels per screen
// pixel, the largest whole number that fits, centred with black around it.
TEST_F(DemoOnTestCompositor, FullscreenCentresTheFrameAtTheLargestWholeScaleOnBlack) {
    ASSERT_NO_FATAL_FAILURE(start(1, 1700, 1300, true));
    // At 2 x 2 the 800 x 600 frame covers 1600 x 1200, which leaves 100 pixels each way and so 50
    // on each side. At 3 x 3 it would need 2400 x 1800, more than the output has.
    EXPECT_EQ(wait_for_frame(1700, 1300, 1, 2, 50, 50), 0) << report();
    end();
}

// With no seat the demo runs; a seat that comes is bound, and one that goes is released and
// another one offered takes its place.
TEST_F(DemoOnTestCompositor, ASeatThatGoesIsReleasedAndAnotherOneBound) {
    ASSERT_NO_FATAL_FAILURE(start(1, 1000, 760, false));
    EXPECT_EQ(wait_for_frame(WIDTH, HEIGHT, 1, 1, 0, 0), 0) << report();
    compositor_->add_seat();
    // Waits for the bind so that the first seat is surely the one in use before others come and
    // go.
    EXPECT_TRUE(compositor_->wait_until([](const Seen& seen) { return seen.seats_bound == 1; }, std::chrono::seconds(30)));
    compositor_->add_seat();
    compositor_->remove_seat();  // the second: not the one in use
    // The asked work runs in order, so the offered seats go from the first alone to first and
    // second, back to the first, then to first and third.
    compositor_->add_seat();
    // The first goes: the demo lets go of it and takes the one left.
    compositor_->ask_remove_first_seat();
    // One release, of the first seat, and two binds, of the first and the third. A bind of the
    // second seat as well would take the count past 2 once the third was bound.
    EXPECT_TRUE(compositor_->wait_until([](const Seen& seen) { return seen.seats_released == 1 && seen.seats_bound == 2; },
                                        std::chrono::seconds(30)))
        << compositor_->seen().seats_released << " released, " << compositor_->seen().seats_bound << " bound";
    end();
}

}  // namespace
