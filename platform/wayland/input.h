#pragma once
// The seat's keyboard and pointer: keys through the compositor's keymap (xkbcommon), with the
// auto-repeat the compositor asks for, and the desktop's arrow over the window at its scale.
// Internal to the Wayland side.

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/wayland/keys.h"

class Connection;

// Auto-repeat where the compositor does not say (a seat older than version 4).
inline constexpr int DEFAULT_REPEAT_RATE = 25;
inline constexpr int DEFAULT_REPEAT_DELAY_MS = 600;

class Input {
public:
    explicit Input(Connection& connection) : connection_(connection) {}
    ~Input() { let_go_of_seat(); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Takes input from `seat`'s keyboard and pointer, as it has them.
    void use_seat(wl_seat* seat);
    // Lets go of the keyboard, the keymap and the pointer, every key going up; the seat is the
    // connection's.
    void let_go_of_seat();
    // The window's surface, over which the pointer is the arrow, at `scale`: a pointer over it
    // takes the new size at once.
    void set_window(wl_surface* surface, int scale);

    // Types the auto-repeats that are due.
    void type_repeats();
    // When the next auto-repeat is due, if a key repeats.
    std::optional<std::chrono::steady_clock::time_point> next_repeat() const;
    // Moves the key inputs taken in so far into `keys`.
    void take_keys(std::vector<KeyInput>& keys);
    void push(KeyInput key) { inputs_.push_back(key); }

private:
    using Clock = std::chrono::steady_clock;

    void seat_abilities(std::uint32_t abilities);
    void key_event(std::uint32_t evdev_code, bool down);
    void release_all();
    char32_t typed_by(std::uint32_t evdev_code) const;
    TypingModifiers modifiers() const;
    void take_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void drop_keymap();
    void take_keyboard();
    void take_pointer();
    void drop_keyboard();
    void drop_pointer();
    void pointer_entered(wl_surface* surface, std::uint32_t serial);
    void set_cursor();

    static const wl_seat_listener seat_listener;
    static const wl_keyboard_listener keyboard_listener;
    static const wl_pointer_listener pointer_listener;

    Connection& connection_;
    wl_seat* seat_ = nullptr;
    wl_surface* window_ = nullptr;
    int scale_ = 1;

    wl_pointer* pointer_ = nullptr;
    wl_surface* cursor_surface_ = nullptr;
    wl_cursor_theme* cursor_theme_ = nullptr;
    int cursor_scale_ = 0;
    std::optional<std::uint32_t> pointer_serial_;  // of the pointer's entry, while it is over the window

    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* key_state_ = nullptr;
    int repeat_rate_ = DEFAULT_REPEAT_RATE;
    int repeat_delay_ms_ = DEFAULT_REPEAT_DELAY_MS;
    std::optional<std::uint32_t> repeat_key_;
    Clock::time_point next_repeat_;
    std::vector<KeyInput> inputs_;  // taken in, waiting for the lock
};
