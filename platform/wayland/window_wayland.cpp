// The window side on Wayland: a toplevel of fixed size in shared-memory buffers, drawn by the
// program alone (no OpenGL), decorated by the compositor where it offers that and by libdecor
// otherwise, at the whole scale of the outputs it is on. A thread of its own makes every
// Wayland call, from connecting to the compositor to disconnecting.

#include <fcntl.h>
#include <libdecor.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/linux/window_sides.h"
#include "platform/program.h"
#include "platform/screen/window_cycle.h"
#include "platform/screen/window_pixels.h"
#include "platform/user_message.h"
#include "platform/wayland/wayland_keys.h"
#include "wayland/fractional-scale-v1.h"

namespace {

using Clock = std::chrono::steady_clock;

// Window pixels across and down per screen pixel at most: an output that claims more gets this
// many, so that a buffer stays within reason.
constexpr int LARGEST_SCALE = 4;
// Buffers of one size at most: the compositor holds the one shown, and may hold the one before
// until it has shown the next.
constexpr std::size_t BUFFER_LIMIT = 3;
// How long the compositor may take to configure the new window.
constexpr auto CONFIGURE_LIMIT = std::chrono::seconds(10);
// Auto-repeat where the compositor does not say (a seat older than version 4).
constexpr int DEFAULT_REPEAT_RATE = 25;
constexpr int DEFAULT_REPEAT_DELAY_MS = 600;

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

// One shared-memory buffer of the window's picture, at one scale.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
    bool held = false;                  // attached, and not yet released by the compositor
    bool retired = false;               // of another scale: destroyed once released
    std::vector<std::uint64_t> stamps;  // the copy each screen line holds, 0 for none yet

    ~Buffer() {
        if (buffer != nullptr) wl_buffer_destroy(buffer);
        if (pixels != nullptr) munmap(pixels, bytes);
    }
};

// An output the compositor has, and its whole scale.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
    int refresh_millihertz = 0;
    ~Output() { let_go(output, WL_OUTPUT_RELEASE_SINCE_VERSION, wl_output_release, wl_output_destroy); }
};

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

class WaylandWindow;
// libdecor's context tells its errors without user data: they go to the window of its thread.
thread_local WaylandWindow* current_window = nullptr;

class WaylandWindow {
public:
    explicit WaylandWindow(Screen& screen) : screen_(screen), cycle_(screen, side(), WINDOW_PERIOD) {
        width_ = static_cast<int>(screen.image->width);
        height_ = static_cast<int>(screen.image->height);
        picture_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        // Every line is newer than any buffer's, so the first present writes it all.
        line_stamps_.assign(static_cast<std::size_t>(height_), 1);
        current_window = this;
    }
    ~WaylandWindow() {
        disconnect();
        current_window = nullptr;
    }
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    // Connects and opens the window, titled `title`; empty once it is open and configured,
    // otherwise why not.
    std::string open(const std::string& title) {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) return "no Wayland compositor answers";
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &registry_listener, this);
        // The globals, then what the bound ones say of themselves (the outputs' scales, the seat's
        // abilities).
        if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return "the Wayland compositor hung up";
        if (globals_.compositor == nullptr) return "the Wayland compositor has no wl_compositor of version 3";
        if (globals_.shm == nullptr) return "the Wayland compositor offers no shared-memory buffers (wl_shm)";

        surface_ = wl_compositor_create_surface(globals_.compositor);
        wl_surface_add_listener(surface_, &surface_listener, this);
        if (globals_.fractional_manager != nullptr) {
            fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(globals_.fractional_manager, surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &fractional_listener, this);
        }

        decor_ = libdecor_new(display_, &decor_interface);
        if (decor_ == nullptr) return "libdecor did not start";
        frame_ = libdecor_decorate(decor_, surface_, &frame_interface, this);
        if (frame_ == nullptr) return "libdecor gave the window no frame";
        libdecor_frame_set_title(frame_, title.c_str());
        libdecor_frame_set_app_id(frame_, LIGHTDEMO_APP_ID);
        libdecor_frame_set_min_content_size(frame_, width_, height_);
        libdecor_frame_set_max_content_size(frame_, width_, height_);
        libdecor_frame_unset_capabilities(frame_, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
        libdecor_frame_map(frame_);

        const auto until = Clock::now() + CONFIGURE_LIMIT;
        while (!configured_ && decor_failure_.empty()) {
            if (libdecor_dispatch(decor_, 50) < 0 || wl_display_get_error(display_) != 0) return "the Wayland compositor hung up";
            if (Clock::now() > until) return "the Wayland compositor did not configure the window";
        }
        if (!decor_failure_.empty()) return decor_failure_;
        present();
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) return "the Wayland compositor hung up";
        return {};
    }

    void serve_until_stopped() { cycle_.serve_until_stopped(); }

    // The refresh rate of the output the window is on, or else of the first, in hertz; 0 when
    // none is known.
    int refresh_rate() const {
        const Output* output = !entered_.empty() ? entered_.front() : !outputs_.empty() ? outputs_.front().get() : nullptr;
        return output != nullptr ? (output->refresh_millihertz + 500) / 1000 : 0;
    }

private:
    // ---- The cycle's parts ---------------------------------------------------------------

    WindowSide side() {
        return {[this] { serve(); }, [this](std::vector<KeyInput>& keys) { take_keys(keys); },
                [this](int first, int end) { copy_lines(first, end); }, [this] { present(); }, [this] { return shown_pixels(); }};
    }

    // Takes in the compositor's events, types auto-repeats that are due, and presents what a
    // cycle could not, once a buffer or the compositor's frame is free.
    void serve() {
        if (libdecor_dispatch(decor_, 0) < 0 || wl_display_get_error(display_) != 0) {
            // The compositor is gone (the session ended, or it crashed): the window, and every
            // way to end the program from it, went with it. As an X program ends when its
            // server goes, this one says so and ends at once, without running the exit handlers
            // while the program's thread still draws.
            show_user_message(MessageStream::error, program_title() + ": the Wayland compositor hung up\n");
            std::_Exit(1);
        }
        type_repeats();
        if (present_wanted_) present();
    }

    void take_keys(std::vector<KeyInput>& keys) {
        keys.insert(keys.end(), inputs_.begin(), inputs_.end());
        inputs_.clear();
    }

    // Under the lock: the lines go to the side's own picture, as fast as the memory allows,
    // and reach a buffer at its scale outside the lock.
    void copy_lines(int first, int end) {
        end = std::min(end, height_);
        if (first >= end) return;
        const auto width = static_cast<std::size_t>(width_);
        ++copies_;
        for (int line = first; line < end; ++line) {
            std::memcpy(picture_.data() + static_cast<std::size_t>(line) * width, image_row(screen_.image.get(), line), width * 4);
            line_stamps_[static_cast<std::size_t>(line)] = copies_;
        }
        present_wanted_ = true;
    }

    // Brings a free buffer up to the picture, damages the lines it changed and commits it; when
    // no buffer is free, or the compositor has not shown the last one, a later serve does.
    void present() {
        if (!configured_ || frame_pending_) return;
        Buffer* buffer = free_buffer();
        if (buffer == nullptr) return;
        const int scale = buffer->scale;
        const bool new_scale = scale != committed_scale_;
        int run_start = -1;
        for (int line = 0; line <= height_; ++line) {
            const bool stale = line < height_ && buffer->stamps[static_cast<std::size_t>(line)] != line_stamps_[static_cast<std::size_t>(line)];
            if (stale) {
                write_line(*buffer, line);
                buffer->stamps[static_cast<std::size_t>(line)] = line_stamps_[static_cast<std::size_t>(line)];
                if (run_start < 0) run_start = line;
            } else if (run_start >= 0) {
                damage(run_start, line, scale);
                run_start = -1;
            }
        }
        if (new_scale) {
            wl_surface_set_buffer_scale(surface_, scale);
            wl_surface_damage(surface_, 0, 0, width_, height_);
            committed_scale_ = scale;
        }
        wl_surface_attach(surface_, buffer->buffer, 0, 0);
        frame_callback_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_callback_, &frame_listener, this);
        wl_surface_commit(surface_);
        buffer->held = true;
        shown_ = buffer;
        frame_pending_ = true;
        present_wanted_ = false;
        wl_display_flush(display_);
    }

    WindowPixels shown_pixels() const {
        if (shown_ == nullptr) return {};
        return {WindowPixels::Layout::xrgb_words, shown_->width, shown_->height, shown_->pixels,
                static_cast<std::size_t>(shown_->width) * 4};
    }

    // ---- Buffers -------------------------------------------------------------------------

    // A buffer of the wanted scale that the compositor does not hold, made when there is none
    // and fewer than the limit are; null when every one is held.
    Buffer* free_buffer() {
        const int scale = wanted_scale();
        std::size_t of_scale = 0;
        for (const auto& buffer : buffers_) {
            if (buffer->scale != scale) continue;
            if (!buffer->held) return buffer.get();
            ++of_scale;
        }
        if (of_scale >= BUFFER_LIMIT) return nullptr;
        auto buffer = make_buffer(scale);
        if (buffer == nullptr) return nullptr;
        buffers_.push_back(std::move(buffer));
        return buffers_.back().get();
    }

    std::unique_ptr<Buffer> make_buffer(int scale) {
        auto buffer = std::make_unique<Buffer>();
        buffer->width = width_ * scale;
        buffer->height = height_ * scale;
        buffer->scale = scale;
        buffer->bytes = static_cast<std::size_t>(buffer->width) * static_cast<std::size_t>(buffer->height) * 4;
        buffer->stamps.assign(static_cast<std::size_t>(height_), 0);
        const int fd = memfd_create("lightdemo-window", MFD_CLOEXEC);
        if (fd < 0) {
            note_buffer_failure(errno_text("memfd_create"));
            return nullptr;
        }
        if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
            note_buffer_failure(errno_text("ftruncate"));
            close(fd);
            return nullptr;
        }
        void* pixels = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            note_buffer_failure(errno_text("mmap"));
            close(fd);
            return nullptr;
        }
        buffer->pixels = static_cast<std::uint32_t*>(pixels);
        wl_shm_pool* pool = wl_shm_create_pool(globals_.shm, fd, static_cast<std::int32_t>(buffer->bytes));
        buffer->buffer = wl_shm_pool_create_buffer(pool, 0, buffer->width, buffer->height, buffer->width * 4, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(buffer->buffer, &buffer_listener, this);
        return buffer;
    }

    // A buffer the program cannot have leaves the window as it is, and a later present tries
    // again; saying so once is enough.
    void note_buffer_failure(const std::string& why) {
        if (buffer_failure_noted_) return;
        buffer_failure_noted_ = true;
        show_user_message(MessageStream::error, program_title() + ": no buffer for the window: " + why + "\n");
    }

    void write_line(Buffer& buffer, int line) {
        const auto row_words = static_cast<std::size_t>(buffer.width);
        write_scaled_line(picture_.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(width_), width_, buffer.scale,
                          buffer.pixels + static_cast<std::size_t>(line) * static_cast<std::size_t>(buffer.scale) * row_words, row_words * 4);
    }

    void damage(int first, int end, int scale) {
        if (wl_surface_get_version(surface_) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(surface_, 0, first * scale, width_ * scale, (end - first) * scale);
        } else {
            wl_surface_damage(surface_, 0, first, width_, end - first);
        }
    }

    void buffer_released(wl_buffer* released) {
        for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
            if ((*it)->buffer != released) continue;
            (*it)->held = false;
            if ((*it)->retired) drop_buffer(it);
            return;
        }
    }

    std::vector<std::unique_ptr<Buffer>>::iterator drop_buffer(std::vector<std::unique_ptr<Buffer>>::iterator it) {
        if (shown_ == it->get()) shown_ = nullptr;
        return buffers_.erase(it);
    }

    // ---- Scale ---------------------------------------------------------------------------

    // The largest whole scale that the compositor prefers for the surface, or else that of the
    // outputs it is on; 1 before it is on any.
    int wanted_scale() const {
        int scale = 1;
        if (preferred_scale_120_ > 0) {
            scale = static_cast<int>(preferred_scale_120_ / 120);
        } else {
            for (const Output* output : entered_) scale = std::max(scale, output->scale);
        }
        return std::clamp(scale, 1, LARGEST_SCALE);
    }

    // After any change that may change the scale: buffers of another one go, the held ones once
    // the compositor releases them, and the picture is presented again at the new one.
    void scale_may_have_changed() {
        const int scale = wanted_scale();
        bool changed = false;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if ((*it)->scale == scale) {
                ++it;
                continue;
            }
            changed = true;
            if ((*it)->held) {
                (*it)->retired = true;
                ++it;
            } else {
                it = drop_buffer(it);
            }
        }
        if (changed || scale != committed_scale_) present_wanted_ = true;
    }

    // ---- Keys ----------------------------------------------------------------------------

    void key_event(std::uint32_t evdev_code, bool down) {
        inputs_.push_back(wayland_key_input(down, evdev_code, typed_by(evdev_code), modifiers(), false));
        if (down && keymap_ != nullptr && repeat_rate_ > 0 && xkb_keymap_key_repeats(keymap_, evdev_code + 8) != 0) {
            repeat_key_ = evdev_code;
            next_repeat_ = Clock::now() + std::chrono::milliseconds(repeat_delay_ms_);
        } else if (!down && repeat_key_ == evdev_code) {
            repeat_key_.reset();
        }
    }

    void type_repeats() {
        if (!repeat_key_) return;
        const auto now = Clock::now();
        const auto interval = std::chrono::microseconds(1'000'000 / repeat_rate_);
        // A thread that was kept from running types one repeat, not the ones it missed.
        if (now - next_repeat_ > std::chrono::milliseconds(250)) next_repeat_ = now;
        while (next_repeat_ <= now) {
            inputs_.push_back(wayland_key_input(true, *repeat_key_, typed_by(*repeat_key_), modifiers(), true));
            next_repeat_ += interval;
        }
    }

    // Every key goes up at a change of activation, as the contract says; a held key no longer
    // repeats.
    void release_all() {
        inputs_.push_back({KeyInput::Kind::release_all});
        repeat_key_.reset();
    }

    char32_t typed_by(std::uint32_t evdev_code) const {
        return key_state_ != nullptr ? xkb_state_key_get_utf32(key_state_, evdev_code + 8) : 0;
    }

    TypingModifiers modifiers() const {
        TypingModifiers held;
        if (key_state_ == nullptr) return held;
        const auto active = [this](const char* name) {
            return xkb_state_mod_name_is_active(key_state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
        };
        held.ctrl = active(XKB_MOD_NAME_CTRL);
        held.alt = active(XKB_MOD_NAME_ALT);
        held.logo = active(XKB_MOD_NAME_LOGO);
        return held;
    }

    void take_keymap(std::uint32_t format, int fd, std::uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                if (xkb_ == nullptr) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
                // The keymap is the compositor's text, ended by a NUL within its size or not.
                const char* keymap_text = static_cast<const char*>(text);
                xkb_keymap* keymap =
                    xkb_ == nullptr ? nullptr
                                    : xkb_keymap_new_from_buffer(xkb_, keymap_text, strnlen(keymap_text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(text, size);
                if (keymap != nullptr) {
                    drop_keymap();
                    keymap_ = keymap;
                    key_state_ = xkb_state_new(keymap_);
                }
            }
        }
        close(fd);
    }

    void drop_keymap() {
        if (key_state_ != nullptr) xkb_state_unref(key_state_);
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        key_state_ = nullptr;
        keymap_ = nullptr;
    }

    void seat_abilities(std::uint32_t abilities) {
        const bool has_pointer = (abilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (has_pointer && pointer_ == nullptr) {
            pointer_ = wl_seat_get_pointer(globals_.seat);
            wl_pointer_add_listener(pointer_, &pointer_listener, this);
        } else if (!has_pointer && pointer_ != nullptr) {
            drop_pointer();
        }
        const bool has_keyboard = (abilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (has_keyboard && keyboard_ == nullptr) {
            keyboard_ = wl_seat_get_keyboard(globals_.seat);
            wl_keyboard_add_listener(keyboard_, &keyboard_listener, this);
        } else if (!has_keyboard && keyboard_ != nullptr) {
            drop_keyboard();
            release_all();
        }
    }

    void drop_keyboard() { let_go(keyboard_, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release, wl_keyboard_destroy); }

    // ---- The pointer ---------------------------------------------------------------------

    // Over the window the pointer is the desktop's arrow, as over any program's window; the
    // frame's own parts are libdecor's to set.
    void pointer_entered(wl_surface* surface, std::uint32_t serial) {
        if (surface != surface_) return;
        const int scale = wanted_scale();
        if (cursor_theme_ == nullptr || cursor_scale_ != scale) {
            if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
            const char* size = std::getenv("XCURSOR_SIZE");
            const int points = size != nullptr ? std::clamp(std::atoi(size), 0, 256) : 0;
            cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), (points > 0 ? points : 24) * scale, globals_.shm);
            cursor_scale_ = scale;
        }
        wl_cursor* arrow = cursor_theme_ != nullptr ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
        if (arrow == nullptr || arrow->image_count == 0) return;
        wl_cursor_image* image = arrow->images[0];
        wl_buffer* buffer = wl_cursor_image_get_buffer(image);
        if (buffer == nullptr) return;
        if (cursor_surface_ == nullptr) cursor_surface_ = wl_compositor_create_surface(globals_.compositor);
        wl_surface_set_buffer_scale(cursor_surface_, scale);
        wl_surface_attach(cursor_surface_, buffer, 0, 0);
        wl_surface_damage(cursor_surface_, 0, 0, static_cast<std::int32_t>(image->width), static_cast<std::int32_t>(image->height));
        wl_surface_commit(cursor_surface_);
        wl_pointer_set_cursor(pointer_, serial, cursor_surface_, static_cast<std::int32_t>(image->hotspot_x) / scale,
                              static_cast<std::int32_t>(image->hotspot_y) / scale);
    }

    void drop_pointer() { let_go(pointer_, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release, wl_pointer_destroy); }

    // ---- The compositor's globals --------------------------------------------------------

    void global_added(std::uint32_t name, const char* interface, std::uint32_t version) {
        const std::string_view named(interface);
        if (named == wl_compositor_interface.name && version >= 3 && globals_.compositor == nullptr) {
            globals_.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry_, name, &wl_compositor_interface, std::min(version, 4u)));
        } else if (named == wl_shm_interface.name && globals_.shm == nullptr) {
            globals_.shm = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
        } else if (named == wl_seat_interface.name && globals_.seat == nullptr) {
            // The first seat is the user's; a second one (a remote desktop's, say) stays unused.
            globals_.seat = static_cast<wl_seat*>(wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, 5u)));
            wl_seat_add_listener(globals_.seat, &seat_listener, this);
        } else if (named == wl_output_interface.name && version >= 2) {
            auto output = std::make_unique<Output>();
            output->name = name;
            output->output = static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 3u)));
            wl_output_add_listener(output->output, &output_listener, output.get());
            outputs_.push_back(std::move(output));
        } else if (named == wp_fractional_scale_manager_v1_interface.name && globals_.fractional_manager == nullptr) {
            globals_.fractional_manager = static_cast<wp_fractional_scale_manager_v1*>(
                wl_registry_bind(registry_, name, &wp_fractional_scale_manager_v1_interface, 1));
        }
    }

    void global_removed(std::uint32_t name) {
        for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
            if ((*it)->name != name) continue;
            entered_.erase(std::remove(entered_.begin(), entered_.end(), it->get()), entered_.end());
            outputs_.erase(it);
            scale_may_have_changed();
            return;
        }
    }

    Output* output_of(wl_output* output) {
        for (const auto& known : outputs_)
            if (known->output == output) return known.get();
        return nullptr;
    }

    void disconnect() {
        if (display_ == nullptr) return;
        drop_keyboard();
        drop_keymap();
        drop_pointer();
        if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
        if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
        if (xkb_ != nullptr) xkb_context_unref(xkb_);
        if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
        if (frame_ != nullptr) libdecor_frame_unref(frame_);
        if (decor_ != nullptr) libdecor_unref(decor_);
        buffers_.clear();
        if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
        if (globals_.fractional_manager != nullptr) wp_fractional_scale_manager_v1_destroy(globals_.fractional_manager);
        if (surface_ != nullptr) wl_surface_destroy(surface_);
        entered_.clear();
        outputs_.clear();
        let_go(globals_.seat, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release, wl_seat_destroy);
        if (globals_.shm != nullptr) wl_shm_destroy(globals_.shm);
        if (globals_.compositor != nullptr) wl_compositor_destroy(globals_.compositor);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        display_ = nullptr;
    }

    // ---- Listeners -----------------------------------------------------------------------

    static WaylandWindow& of(void* data) { return *static_cast<WaylandWindow*>(data); }

    static const wl_registry_listener registry_listener;
    static const wl_output_listener output_listener;
    static const wl_surface_listener surface_listener;
    static const wp_fractional_scale_v1_listener fractional_listener;
    static const wl_buffer_listener buffer_listener;
    static const wl_callback_listener frame_listener;
    static const wl_seat_listener seat_listener;
    static const wl_keyboard_listener keyboard_listener;
    static const wl_pointer_listener pointer_listener;








    static libdecor_interface decor_interface;
    static libdecor_frame_interface frame_interface;

    void configured(libdecor_configuration* configuration) {
        // The window keeps its size whatever the compositor suggests.
        libdecor_state* state = libdecor_state_new(width_, height_);
        libdecor_frame_commit(frame_, state, configuration);
        libdecor_state_free(state);
        configured_ = true;
        present_wanted_ = true;
    }

    Screen& screen_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> picture_;      // the lines copied so far, at the screen's size
    std::vector<std::uint64_t> line_stamps_;  // the copy each line of picture_ comes from
    std::uint64_t copies_ = 1;

    // The connection, and the compositor's globals the window uses.
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    struct {
        wl_compositor* compositor = nullptr;
        wl_shm* shm = nullptr;
        wl_seat* seat = nullptr;  // the first, the user's; none where the compositor has no input
        wp_fractional_scale_manager_v1* fractional_manager = nullptr;
    } globals_;

    // The window: its surface, the frame around it, and where it is shown.
    wl_surface* surface_ = nullptr;
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<Output*> entered_;  // the outputs the surface is on
    std::uint32_t preferred_scale_120_ = 0;

    std::vector<std::unique_ptr<Buffer>> buffers_;
    Buffer* shown_ = nullptr;  // the buffer last committed
    wl_callback* frame_callback_ = nullptr;
    int committed_scale_ = 1;
    bool configured_ = false;
    bool frame_pending_ = false;   // committed, and the compositor has not yet asked for the next
    bool present_wanted_ = false;  // lines copied, or a new scale, not yet committed
    std::string decor_failure_;
    bool buffer_failure_noted_ = false;

    wl_pointer* pointer_ = nullptr;
    wl_surface* cursor_surface_ = nullptr;
    wl_cursor_theme* cursor_theme_ = nullptr;
    int cursor_scale_ = 0;

    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* key_state_ = nullptr;
    int repeat_rate_ = DEFAULT_REPEAT_RATE;
    int repeat_delay_ms_ = DEFAULT_REPEAT_DELAY_MS;
    std::optional<std::uint32_t> repeat_key_;
    Clock::time_point next_repeat_;
    std::vector<KeyInput> inputs_;  // taken in, waiting for the lock

    WindowCycle cycle_;
};

const wl_registry_listener WaylandWindow::registry_listener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        of(data).global_added(name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) { of(data).global_removed(name); },
};

const wl_output_listener WaylandWindow::output_listener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*, const char*,
       std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t, std::int32_t, std::int32_t refresh) {
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<Output*>(data)->refresh_millihertz = std::clamp(refresh, 0, 1'000'000);
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = std::clamp(factor, 1, LARGEST_SCALE); },
    // The name and description of version 4, never bound.
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

// A change of output tells the window its scale may change; the output's own scale events
// come before the surface enters it, or are followed by a present that asks it again.
const wl_surface_listener WaylandWindow::surface_listener = {
    [](void* data, wl_surface*, wl_output* output) {
        WaylandWindow& window = of(data);
        Output* entered = window.output_of(output);
        if (entered == nullptr || std::find(window.entered_.begin(), window.entered_.end(), entered) != window.entered_.end()) return;
        window.entered_.push_back(entered);
        window.scale_may_have_changed();
    },
    [](void* data, wl_surface*, wl_output* output) {
        WaylandWindow& window = of(data);
        Output* left = window.output_of(output);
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

const wl_buffer_listener WaylandWindow::buffer_listener = {
    [](void* data, wl_buffer* buffer) { of(data).buffer_released(buffer); },
};

const wl_callback_listener WaylandWindow::frame_listener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        WaylandWindow& window = of(data);
        wl_callback_destroy(callback);
        if (window.frame_callback_ == callback) window.frame_callback_ = nullptr;
        window.frame_pending_ = false;
    },
};

const wl_seat_listener WaylandWindow::seat_listener = {
    [](void* data, wl_seat*, std::uint32_t abilities) { of(data).seat_abilities(abilities); },
    [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener WaylandWindow::keyboard_listener = {
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        of(data).take_keymap(format, fd, size);
    },
    // enter and leave: the window gained or lost activation.
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { of(data).release_all(); },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { of(data).release_all(); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        of(data).key_event(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        WaylandWindow& window = of(data);
        if (window.key_state_ != nullptr) xkb_state_update_mask(window.key_state_, depressed, latched, locked, 0, 0, group);
    },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        WaylandWindow& window = of(data);
        // The compositor's numbers, kept within what a keyboard does: rate 0 is no repeat.
        window.repeat_rate_ = std::clamp(rate, 0, 1000);
        window.repeat_delay_ms_ = std::clamp(delay, 0, 10'000);
        if (window.repeat_rate_ == 0) window.repeat_key_.reset();
    },
};

const wl_pointer_listener WaylandWindow::pointer_listener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
        of(data).pointer_entered(surface, serial);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    // The frame, axis source, axis stop and discrete steps of later versions.
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

libdecor_interface WaylandWindow::decor_interface = {
    [](libdecor*, libdecor_error, const char* message) {
        if (current_window != nullptr && current_window->decor_failure_.empty())
            current_window->decor_failure_ = std::string("libdecor: ") + (message != nullptr ? message : "an error");
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

libdecor_frame_interface WaylandWindow::frame_interface = {
    [](libdecor_frame*, libdecor_configuration* configuration, void* data) { of(data).configured(configuration); },
    // The close button does not end the program; it types a key the program may read.
    [](libdecor_frame*, void* data) { of(data).inputs_.push_back({KeyInput::Kind::close_button}); },
    [](libdecor_frame*, void* data) { wl_surface_commit(of(data).surface_); },
    [](libdecor_frame*, const char*, void*) {},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

bool wayland_side::run(Screen& screen, const std::string& title, const WindowOpened& opened, std::string& failure) {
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
