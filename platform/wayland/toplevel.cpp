/*
 * Makes a surface into a desktop window of a fixed size, with a frame drawn by the compositor or
 * by libdecor. Toplevel::open takes libdecor when the compositor has no decoration manager and the
 * library loads, and plain xdg-shell otherwise. On both ways the compositor's configure events end
 * in take_size, which settles the size and tells the owner through events_.configured. The
 * callbacks reach their Toplevel by the pointer given in open, so it must not move while the
 * window is open.
 */
#include "platform/wayland/toplevel.h"

#include <dlfcn.h>
#include <libdecor.h>

#include <algorithm>
#include <cstdint>

#include "platform/wayland/connection.h"

// libdecor's calls, from the library loaded at run time: a program whose compositor draws its
// frames never maps it, nor the cairo, pango and font libraries behind its plugin.
struct LibdecorCalls {
    void* library = nullptr;
    // decltype takes just the type from libdecor's header, so nothing here needs the library when
    // the program is linked or started.
    decltype(&libdecor_new) make = nullptr;
    decltype(&libdecor_unref) unref = nullptr;
    decltype(&libdecor_dispatch) dispatch = nullptr;
    decltype(&libdecor_decorate) decorate = nullptr;
    decltype(&libdecor_frame_unref) frame_unref = nullptr;
    decltype(&libdecor_frame_set_title) set_title = nullptr;
    decltype(&libdecor_frame_set_app_id) set_app_id = nullptr;
    decltype(&libdecor_frame_set_min_content_size) set_min_content_size = nullptr;
    decltype(&libdecor_frame_set_max_content_size) set_max_content_size = nullptr;
    decltype(&libdecor_frame_unset_capabilities) unset_capabilities = nullptr;
    decltype(&libdecor_frame_map) map = nullptr;
    decltype(&libdecor_frame_commit) commit = nullptr;
    decltype(&libdecor_state_new) state_new = nullptr;
    decltype(&libdecor_state_free) state_free = nullptr;
    decltype(&libdecor_configuration_get_content_size) content_size = nullptr;
    decltype(&libdecor_configuration_get_window_state) window_state = nullptr;

    // Loads the library: false, with nothing kept, where it or a call is missing.
    bool load() {
        // RTLD_NOW makes missing symbols fail here and not at a later call, and RTLD_LOCAL keeps
        // the library's names from other libraries.
        library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        // Stops at the first call not found. The pointers filled before it are not cleared, so
        // after a false result none of the calls may be used.
        const bool found = find(make, "libdecor_new") && find(unref, "libdecor_unref") && find(dispatch, "libdecor_dispatch") &&
                           find(decorate, "libdecor_decorate") && find(frame_unref, "libdecor_frame_unref") &&
                           find(set_title, "libdecor_frame_set_title") && find(set_app_id, "libdecor_frame_set_app_id") &&
                           find(set_min_content_size, "libdecor_frame_set_min_content_size") &&
                           find(set_max_content_size, "libdecor_frame_set_max_content_size") &&
                           find(unset_capabilities, "libdecor_frame_unset_capabilities") && find(map, "libdecor_frame_map") &&
                           find(commit, "libdecor_frame_commit") && find(state_new, "libdecor_state_new") &&
                           find(state_free, "libdecor_state_free") && find(content_size, "libdecor_configuration_get_content_size") &&
                           find(window_state, "libdecor_configuration_get_window_state");
        if (!found) {
            dlclose(library);
            library = nullptr;
        }
        return found;
    }

    template <typename Call>
    bool find(Call& call, const char* name) {
        // The type comes from the field and the function from the string, and the compiler cannot
        // check that they match: a new call needs both right.
        call = reinterpret_cast<Call>(dlsym(library, name));
        return call != nullptr;
    }
};

// Owns libdecor's context and the window's frame, while the surface is only borrowed. It may be
// destroyed half built, as when open fails between the two.
struct LibdecorFrame {
    LibdecorCalls calls;
    libdecor* context = nullptr;
    libdecor_frame* frame = nullptr;
    wl_surface* surface = nullptr;

    ~LibdecorFrame() {
        // The frame goes before the context it was made from.
        if (frame != nullptr) calls.frame_unref(frame);
        if (context != nullptr) calls.unref(context);
        // The library stays loaded: its plugin may have left handlers behind in libwayland.
    }
};

// libdecor's context tells its errors without user data: they go to the toplevel of its thread.
thread_local Toplevel* current_toplevel = nullptr;

struct ToplevelListeners {
    // The data is the Toplevel that open handed over as `this` with each listener.
    static Toplevel& of(void* data) { return *static_cast<Toplevel*>(data); }

    static constexpr int FILLED_STATES[] = {XDG_TOPLEVEL_STATE_MAXIMIZED, XDG_TOPLEVEL_STATE_FULLSCREEN};

    // Only notes what the compositor wants: the size takes effect at the xdg_surface configure
    // that closes the group of events. Other states in the list, such as activated, do not make
    // the window filled.
    static void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
        Toplevel& toplevel = of(data);
        bool filled = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t at = 0; at < states->size / sizeof(std::uint32_t); ++at) {
            for (const int kind : FILLED_STATES) filled = filled || state[at] == static_cast<std::uint32_t>(kind);
        }
        toplevel.pending_width_ = width;
        toplevel.pending_height_ = height;
        toplevel.pending_filled_ = filled;
    }

    static void surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
        Toplevel& toplevel = of(data);
        // The acknowledgement comes before take_size, so that a commit made in the owner's
        // configured callback already answers this configure.
        xdg_surface_ack_configure(surface, serial);
        toplevel.take_size(toplevel.pending_width_, toplevel.pending_height_, toplevel.pending_filled_);
    }

    static void libdecor_configure(libdecor_frame*, libdecor_configuration* configuration, void* data) {
        Toplevel& toplevel = of(data);
        LibdecorCalls& calls = toplevel.libdecor_->calls;
        libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
        calls.window_state(configuration, &state);
        const bool filled = (state & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN)) != 0;
        int width = 0;
        int height = 0;
        // Asks for a size only in a filled state. Where it is not filled or libdecor knows no
        // size, 0 by 0 makes take_size fall back to the window's own size.
        if (!filled || !calls.content_size(configuration, toplevel.libdecor_->frame, &width, &height)) width = height = 0;
        // Must come before state_new, which reads the width_ and height_ set here. It also runs
        // the owner's configured callback, which must not close the toplevel, as libdecor_ is used
        // again below.
        toplevel.take_size(width, height, filled);
        libdecor_state* committed = calls.state_new(toplevel.width_, toplevel.height_);
        // Passing the configuration along answers it; the state is only needed for the call and is
        // freed right after.
        calls.commit(toplevel.libdecor_->frame, committed, configuration);
        calls.state_free(committed);
    }

    static constexpr xdg_surface_listener surface_listener = {surface_configure};
    static constexpr xdg_toplevel_listener toplevel_listener = {
        toplevel_configure,
        [](void* data, xdg_toplevel*) {
            if (of(data).events_.close) of(data).events_.close();
        },
        // The bounds and the window manager's abilities of later versions, never bound.
        [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
        [](void*, xdg_toplevel*, wl_array*) {},
    };
    // These two are not const because libdecor takes its interfaces by plain pointer.
    static libdecor_interface context_interface;
    static libdecor_frame_interface frame_interface;
};

// The nulls fill the slots that libdecor reserves for later callbacks.
libdecor_interface ToplevelListeners::context_interface = {
    [](libdecor*, libdecor_error, const char* message) {
        // Keeps the first error, so that those following from it do not overwrite the cause.
        if (current_toplevel != nullptr && current_toplevel->failure_.empty())
            current_toplevel->failure_ = std::string("libdecor: ") + (message != nullptr ? message : "an error");
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// libdecor calls the third entry when a change to the frame needs the window's surface committed
// to show.
libdecor_frame_interface ToplevelListeners::frame_interface = {
    libdecor_configure,
    // The close button does not end the program; it types a key the program may read.
    [](libdecor_frame*, void* data) {
        if (of(data).events_.close) of(data).events_.close();
    },
    [](libdecor_frame*, void* data) { wl_surface_commit(of(data).libdecor_->surface); },
    [](libdecor_frame*, const char*, void*) {},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Until the first configure the window has the size asked for. The newest toplevel on a thread is
// the one that gets libdecor's errors.
Toplevel::Toplevel(Connection& connection, int width, int height)
    : connection_(connection), own_width_(width), own_height_(height), width_(width), height_(height) {
    current_toplevel = this;
}

Toplevel::~Toplevel() {
    // Closes while current_toplevel is still set, so an error that libdecor reports on the way
    // still finds its toplevel.
    close();
    current_toplevel = nullptr;
}

// Returns an empty string on success and otherwise the reason for the failure. The events are
// stored first, because callbacks may use them as soon as the window is set up.
std::string Toplevel::open(wl_surface* surface, const std::string& title, Events events) {
    events_ = std::move(events);
    if (connection_.decoration_manager() == nullptr) {
        auto frame = std::make_unique<LibdecorFrame>();
        // Where the library cannot be loaded, the window is still opened below through xdg-shell,
        // only without a frame.
        if (frame->calls.load()) {
            LibdecorCalls& calls = frame->calls;
            frame->surface = surface;
            frame->context = calls.make(connection_.display(), &ToplevelListeners::context_interface);
            // The returns here drop the local `frame`, whose destructor undoes what was made so
            // far; libdecor_ stays null.
            if (frame->context == nullptr) return "libdecor did not start";
            frame->frame = calls.decorate(frame->context, surface, &ToplevelListeners::frame_interface, this);
            if (frame->frame == nullptr) return "libdecor gave the window no frame";
            // Must come before map, which sets off the first configure: the callbacks look for the
            // frame and its calls in libdecor_.
            libdecor_ = std::move(frame);
            calls.set_title(libdecor_->frame, title.c_str());
            calls.set_app_id(libdecor_->frame, LIGHTDEMO_APP_ID);
            // Equal smallest and largest sizes keep the user from resizing the window.
            calls.set_min_content_size(libdecor_->frame, own_width_, own_height_);
            calls.set_max_content_size(libdecor_->frame, own_width_, own_height_);
            calls.unset_capabilities(libdecor_->frame, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
            calls.map(libdecor_->frame);
            return {};
        }
    }
    if (connection_.wm_base() == nullptr) return "the Wayland compositor offers no xdg_wm_base for windows";
    xdg_surface_ = xdg_wm_base_get_xdg_surface(connection_.wm_base(), surface);
    // Both listeners are in place before the commit at the end, so the first configure cannot be
    // missed.
    xdg_surface_add_listener(xdg_surface_, &ToplevelListeners::surface_listener, this);
    xdg_toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(xdg_toplevel_, &ToplevelListeners::toplevel_listener, this);
    xdg_toplevel_set_title(xdg_toplevel_, title.c_str());
    xdg_toplevel_set_app_id(xdg_toplevel_, LIGHTDEMO_APP_ID);
    xdg_toplevel_set_min_size(xdg_toplevel_, own_width_, own_height_);
    xdg_toplevel_set_max_size(xdg_toplevel_, own_width_, own_height_);
    if (connection_.decoration_manager() != nullptr) {
        // The protocol wants the decoration object made before the surface has a buffer, so this
        // belongs before the first drawing.
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(connection_.decoration_manager(), xdg_toplevel_);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    // The first commit, with no buffer, asks the compositor for the first configure.
    wl_surface_commit(surface);
    return {};
}

// The timeout of 0 handles what is there without waiting. A negative result is libdecor's failure
// and gives false; without libdecor there is nothing to do and the answer is true.
bool Toplevel::dispatch() { return libdecor_ == nullptr || libdecor_->calls.dispatch(libdecor_->context, 0) >= 0; }

// Takes the objects down in the reverse of the order they were made, as xdg-shell demands:
// decoration, toplevel, then xdg_surface. The wl_surface is left to its owner.
void Toplevel::close() {
    libdecor_.reset();
    destroy_held(decoration_, zxdg_toplevel_decoration_v1_destroy);
    destroy_held(xdg_toplevel_, xdg_toplevel_destroy);
    destroy_held(xdg_surface_, xdg_surface_destroy);
}

const char* Toplevel::frame() const {
    if (libdecor_ != nullptr) return "libdecor";
    return decoration_ != nullptr ? "compositor" : "none";
}

// The compositor's size for a filled state, within reason; the window's own otherwise, or where
// the compositor leaves the size to the window (0).
void Toplevel::take_size(int width, int height, bool filled) {
    // Both sides must be given for the state to count: filled at 1920 by 1080 is taken, while 1920
    // by 0 gives the window's own size with filled_ false. A width of 20000 is cut to 16384.
    filled_ = filled && width > 0 && height > 0;
    width_ = filled_ ? std::min(width, 16384) : own_width_;
    height_ = filled_ ? std::min(height, 16384) : own_height_;
    // Called at every configure, even when the size is the same as before.
    if (events_.configured) events_.configured();
}
