// The window side on Wayland: a toplevel of fixed size in shared-memory buffers, drawn by the
// program alone (no OpenGL), decorated by the compositor where it offers that and by libdecor
// otherwise, at the whole scale of the outputs it is on. A thread of its own makes every
// Wayland call, from connecting to the compositor to disconnecting. This file holds the
// surface, its scale and its frame; connection.h, buffers.h and input.h the rest.


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/window_sides.h"
#include "platform/program.h"
#include "platform/screen/window_cycle.h"
#include "platform/screen/window_pixels.h"
#include "platform/user_message.h"
#include "platform/wayland/buffers.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/diagnostics.h"
#include "platform/wayland/input.h"
#include "platform/wayland/toplevel.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the compositor may take to configure the new window.
constexpr auto CONFIGURE_LIMIT = std::chrono::seconds(10);

class WaylandWindow {
public:
    explicit WaylandWindow(Screen& screen)
        : copy_(screen),
          buffers_(copy_.height()),
          input_(connection_),
          toplevel_(connection_, copy_.width(), copy_.height()),
          cycle_(screen, steps(), WINDOW_PERIOD) {
        cycle_.wait_between_cycles_with([this](Clock::time_point until) { wait_for_events(until); });
        // Every line is newer than any buffer's, so the first present writes it all.
        line_stamps_.assign(static_cast<std::size_t>(copy_.height()), 1);
    }
    ~WaylandWindow() { close(); }
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    // Connects and opens the window, titled `title`; empty once it is open and configured,
    // otherwise why not.
    std::string open(const std::string& title) {
        Connection::Events events;
        events.seat_bound = [this](wl_seat* seat) {
            input_.use_seat(seat);
            input_.set_window(surface_, wanted_scale());
        };
        events.seat_removed = [this] { input_.let_go_of_seat(); };
        events.output_removed = [this] { output_removed(); };
        events.output_changed = [this] { scale_may_have_changed(); };
        if (std::string failure = connection_.connect(std::move(events)); !failure.empty()) return failure;
        buffers_.use_shm(connection_.shm());

        surface_ = wl_compositor_create_surface(connection_.compositor());
        wl_surface_add_listener(surface_, &surface_listener, this);
        input_.set_window(surface_, wanted_scale());
        if (connection_.fractional_manager() != nullptr) {
            fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection_.fractional_manager(), surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &fractional_listener, this);
        }

        // The first buffer before anything else: where there is no room for it, libdecor, which
        // does not check its own, would be the one to find out, by a crash.
        if (buffers_.free_buffer(wanted_layout()) == nullptr) return buffers_.failure();

        Toplevel::Events events_of_toplevel;
        events_of_toplevel.configured = [this] { configured(); };
        // The close button does not end the program; it types a key the program may read.
        events_of_toplevel.close = [this] { input_.push({KeyInput::Kind::close_button}); };
        if (std::string failure = toplevel_.open(surface_, title, std::move(events_of_toplevel)); !failure.empty()) return failure;

        const auto until = Clock::now() + CONFIGURE_LIMIT;
        while (!configured_ && toplevel_.failure().empty()) {
            if (!wait_for_configure(until)) return display_failure(connection_.display());
            if (Clock::now() > until) return "the Wayland compositor did not configure the window";
        }
        if (!toplevel_.failure().empty()) return toplevel_.failure();
        present();
        if (buffers_.none()) return buffers_.failure();
        if (wl_display_flush(connection_.display()) < 0 && errno != EAGAIN) return display_failure(connection_.display());
        return {};
    }

    void serve_until_stopped() { cycle_.serve_until_stopped(); }

    // The refresh rate of the output the window is on, or else of the first, in hertz; 0 when
    // none is known.
    int refresh_rate() const {
        const auto& outputs = connection_.outputs();
        const Output* output = !entered_.empty() ? entered_.front() : !outputs.empty() ? outputs.front().get() : nullptr;
        return output != nullptr ? (output->refresh_millihertz + 500) / 1000 : 0;
    }

private:
    // ---- The cycle's parts ---------------------------------------------------------------

    CycleSteps steps() {
        return {[this] { serve(); },
                [this](std::vector<KeyInput>& keys) { input_.take_keys(keys); },
                [this](int first, int end) { copy_lines(first, end); },
                [this] { present(); },
                [this] { return shown_pixels(); }};
    }

    // Takes in the compositor's events, types auto-repeats that are due, and presents what a
    // cycle could not, once a buffer or the compositor's frame is free.
    void serve() {
        if (!connection_.read_events(Clock::now()) || !toplevel_.dispatch() || wl_display_get_error(connection_.display()) != 0) hung_up();
        after_events();
    }

    void after_events() {
        say_wayland_log();
        input_.type_repeats();
        if (present_wanted_) present();
    }

    // Between cycles: waits on the display's socket until `until`, dispatching events as they
    // come, so that a frame callback is answered at once with the newest picture copied, and a
    // key reaches the next cycle as soon as it is pressed.
    void wait_for_events(Clock::time_point until) {
        do {
            auto wake = until;
            if (const auto repeat = input_.next_repeat()) wake = std::min(wake, *repeat);
            // What libdecor's plugin keeps of its own (the frame's redraws) after the socket's.
            if (!connection_.read_events(wake) || !toplevel_.dispatch()) hung_up();
            after_events();
        } while (Clock::now() < until);
    }

    // Waits a little for the compositor's events as the window opens: false when the
    // connection failed.
    bool wait_for_configure(Clock::time_point until) {
        const auto wake = std::min(until, Clock::now() + std::chrono::milliseconds(50));
        return connection_.read_events(wake) && toplevel_.dispatch() && wl_display_get_error(connection_.display()) == 0;
    }

    // The compositor is gone (the session ended, or it crashed), or ended the connection: the
    // window, and every way to end the program from it, went with it. As an X program ends when
    // its server goes, this one says so and ends at once, without running the exit handlers while
    // the program's thread still draws.
    [[noreturn]] void hung_up() {
        show_user_message(MessageStream::error, program_title() + ": " + display_failure(connection_.display()) + "\n");
        std::_Exit(1);
    }

    // Under the lock: the lines go to the side's own picture, as fast as the memory allows,
    // and reach a buffer at its scale outside the lock.
    void copy_lines(int first, int end) {
        end = std::min(end, copy_.height());
        if (first >= end) return;
        ++copies_;
        copy_.copy_lines(first, end);
        std::fill(line_stamps_.begin() + first, line_stamps_.begin() + end, copies_);
        present_wanted_ = true;
    }

    // Brings a free buffer up to the picture, damages the lines it changed and commits it; when
    // no buffer is free, or the compositor has not shown the last one, a later serve does.
    void present() {
        if (!configured_ || frame_pending_) return;
        Buffer* buffer = buffers_.free_buffer(wanted_layout());
        if (buffer == nullptr) {
            // A window left with no buffer at all (its scale's could not be had) cannot show;
            // the program ends, as when its compositor goes.
            if (buffers_.none() && committed_) {
                show_user_message(MessageStream::error, program_title() + ": " + buffers_.failure() + "\n");
                std::_Exit(1);
            }
            return;
        }
        const BufferLayout& layout = buffer->layout;
        const bool new_layout = !(layout == committed_layout_);
        int run_start = -1;
        for (int line = 0; line <= copy_.height(); ++line) {
            const bool stale = line < copy_.height() && buffer->stamps[static_cast<std::size_t>(line)] != line_stamps_[static_cast<std::size_t>(line)];
            if (stale) {
                write_line(*buffer, line);
                buffer->stamps[static_cast<std::size_t>(line)] = line_stamps_[static_cast<std::size_t>(line)];
                if (run_start < 0) run_start = line;
            } else if (run_start >= 0) {
                damage(run_start, line, layout);
                run_start = -1;
            }
        }
        if (new_layout) {
            wl_surface_set_buffer_scale(surface_, layout.scale);
            wl_surface_damage(surface_, 0, 0, layout.width / layout.scale, layout.height / layout.scale);
            committed_layout_ = layout;
        }
        wl_surface_attach(surface_, buffer->buffer, 0, 0);
        frame_callback_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_callback_, &frame_listener, this);
        wl_surface_commit(surface_);
        buffers_.note_committed(buffer);
        committed_ = true;
        frame_pending_ = true;
        present_wanted_ = false;
        wl_display_flush(connection_.display());
    }

    WindowPixels shown_pixels() const {
        const Buffer* shown = buffers_.shown();
        if (shown == nullptr) return {};
        return {WindowPixels::Layout::xrgb_words, shown->layout.width, shown->layout.height, shown->pixels,
                static_cast<std::size_t>(shown->layout.width) * 4};
    }

    void write_line(Buffer& buffer, int line) {
        const BufferLayout& layout = buffer.layout;
        const auto row_words = static_cast<std::size_t>(layout.width);
        const std::size_t first_row = static_cast<std::size_t>(layout.top) + static_cast<std::size_t>(line) * static_cast<std::size_t>(layout.block);
        write_scaled_line(copy_.line(line), copy_.width(), layout.block,
                          buffer.pixels + first_row * row_words + static_cast<std::size_t>(layout.left), row_words * 4);
    }

    void damage(int first, int end, const BufferLayout& layout) {
        if (wl_surface_get_version(surface_) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(surface_, layout.left, layout.top + first * layout.block, copy_.width() * layout.block, (end - first) * layout.block);
        } else {
            wl_surface_damage(surface_, 0, 0, layout.width / layout.scale, layout.height / layout.scale);
        }
    }

    // ---- Scale ---------------------------------------------------------------------------

    // The largest whole scale that the compositor prefers for the surface, or else that of the
    // outputs it is on, or else, before it is on any, that of the outputs there are: the first
    // commit is already sharp where the compositor has said its outputs' scales.
    int wanted_scale() const {
        int scale = 1;
        if (preferred_scale_120_ > 0) {
            scale = static_cast<int>(preferred_scale_120_ / 120);
        } else if (!entered_.empty()) {
            for (const Output* output : entered_) scale = std::max(scale, output->scale);
        } else {
            for (const auto& output : connection_.outputs()) scale = std::max(scale, output->scale);
        }
        return std::clamp(scale, 1, LARGEST_SCALE);
    }

    // The buffers the window wants now: the screen at its whole scale; or, in a maximized or
    // fullscreen state, a surface of the compositor's size, black, with the screen centred on it
    // at the largest whole number of pixels per pixel that fits (where it fits at one at all).
    BufferLayout wanted_layout() const {
        BufferLayout layout;
        layout.scale = wanted_scale();
        const int filled_width = toplevel_.width() * layout.scale;
        const int filled_height = toplevel_.height() * layout.scale;
        if (toplevel_.filled() && filled_width >= copy_.width() && filled_height >= copy_.height()) {
            layout.width = filled_width;
            layout.height = filled_height;
            layout.block = std::min(filled_width / copy_.width(), filled_height / copy_.height());
        } else {
            layout.width = copy_.width() * layout.scale;
            layout.height = copy_.height() * layout.scale;
            layout.block = layout.scale;
        }
        layout.left = (layout.width - copy_.width() * layout.block) / 2;
        layout.top = (layout.height - copy_.height() * layout.block) / 2;
        return layout;
    }

    // After any change that may change the scale or the state: buffers of another layout go,
    // the held ones once the compositor releases them, and the picture is presented again in the
    // new one; the pointer takes the new scale.
    void scale_may_have_changed() {
        const BufferLayout layout = wanted_layout();
        input_.set_window(surface_, layout.scale);
        const bool changed = buffers_.retire_all_but(layout);
        if (changed || !(layout == committed_layout_)) present_wanted_ = true;
    }

    void output_removed() {
        const auto& outputs = connection_.outputs();
        std::erase_if(entered_, [&](const Output* output) {
            return std::none_of(outputs.begin(), outputs.end(), [&](const auto& known) { return known.get() == output; });
        });
        scale_may_have_changed();
    }

    // ---- Closing ---------------------------------------------------------------------------

    void close() {
        if (connection_.display() == nullptr) return;
        input_.let_go_of_seat();
        if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
        buffers_.clear();
        toplevel_.close();
        if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
        if (surface_ != nullptr) wl_surface_destroy(surface_);
        entered_.clear();
        connection_.disconnect();
    }

    // ---- Listeners -----------------------------------------------------------------------

    static WaylandWindow& of(void* data) { return *static_cast<WaylandWindow*>(data); }

    static const wl_surface_listener surface_listener;
    static const wp_fractional_scale_v1_listener fractional_listener;
    static const wl_callback_listener frame_listener;
    void configured() {
        configured_ = true;
        present_wanted_ = true;
        scale_may_have_changed();
    }

    ScreenCopy copy_;                         // the lines copied so far
    std::vector<std::uint64_t> line_stamps_;  // the copy each line of copy_ comes from
    std::uint64_t copies_ = 1;

    // Declared first, so that it goes last: every other Wayland object goes before the connection.
    Connection connection_;
    Buffers buffers_;
    Input input_;
    Toplevel toplevel_;

    // The window: its surface, the frame around it, and where it is shown.
    wl_surface* surface_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    std::vector<Output*> entered_;  // the outputs the surface is on
    std::uint32_t preferred_scale_120_ = 0;

    wl_callback* frame_callback_ = nullptr;
    BufferLayout committed_layout_;  // none before the first commit
    bool configured_ = false;
    bool committed_ = false;  // a buffer, once
    bool frame_pending_ = false;   // committed, and the compositor has not yet asked for the next
    bool present_wanted_ = false;  // lines copied, or a new scale, not yet committed

    WindowCycle cycle_;
};

// A change of output tells the window its scale may change; the output's own scale events
// come before the surface enters it, or are followed by a present that asks it again.
const wl_surface_listener WaylandWindow::surface_listener = {
    [](void* data, wl_surface*, wl_output* output) {
        WaylandWindow& window = of(data);
        Output* entered = window.connection_.output_of(output);
        if (entered == nullptr || std::find(window.entered_.begin(), window.entered_.end(), entered) != window.entered_.end()) return;
        window.entered_.push_back(entered);
        window.scale_may_have_changed();
    },
    [](void* data, wl_surface*, wl_output* output) {
        WaylandWindow& window = of(data);
        Output* left = window.connection_.output_of(output);
        window.entered_.erase(std::remove(window.entered_.begin(), window.entered_.end(), left), window.entered_.end());
        window.scale_may_have_changed();
    },
};

const wp_fractional_scale_v1_listener WaylandWindow::fractional_listener = {
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale_120) {
        WaylandWindow& window = of(data);
        window.preferred_scale_120_ = scale_120;
        window.scale_may_have_changed();
    },
};

const wl_callback_listener WaylandWindow::frame_listener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        WaylandWindow& window = of(data);
        wl_callback_destroy(callback);
        if (window.frame_callback_ == callback) window.frame_callback_ = nullptr;
        window.frame_pending_ = false;
        // The compositor asks for the next frame now: it gets the newest one copied.
        if (window.present_wanted_) window.present();
    },
};

}  // namespace

namespace {

// SDL_VIDEODRIVER asking for SDL's Wayland driver asks for this side in its place: SDL's would
// load OpenGL for a window this program draws itself. Otherwise WAYLAND_DISPLAY, or a socket
// handed down, names a compositor.
bool probe(const Environment& environment) {
    if (const char* drivers = environment("SDL_VIDEODRIVER"); is_set(drivers)) return names_sdl_driver(drivers, "wayland");
    return is_set(environment("WAYLAND_DISPLAY")) || is_set(environment("WAYLAND_SOCKET"));
}

bool run(Screen& screen, const std::string& title, const WindowOpened& opened, std::string& failure) {
    const auto window = std::make_unique<WaylandWindow>(screen);
    failure = window->open(title);
    if (!failure.empty()) return false;
    WindowStart start;
    start.opened = true;
    start.driver_name = "wayland";
    start.refresh_rate = window->refresh_rate();
    opened(start);
    window->serve_until_stopped();
    // The window closes, and the connection with it, before the thread ends.
    return true;
}

}  // namespace

const LinuxWindowSide wayland_window_side = {.name = "wayland",
                                               .window = "Wayland window",
                                               .help = "where WAYLAND_DISPLAY names a compositor that answers",
                                               .probe = probe,
                                               .run = run};
