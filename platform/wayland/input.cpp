/*
 * Turns the seat's events into a queue of key inputs and keeps the arrow cursor on the window's
 * pointer. The seat's announced abilities create and drop the keyboard and pointer, whose
 * listeners call back into the same Input. Keys are read through the current keymap and its
 * modifier state, then wait in inputs_ until take_keys empties it. Auto-repeat has no timer here:
 * the caller asks next_repeat when to wake and then calls type_repeats.
 */
#include "platform/wayland/input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/connection.h"

// The listener keeps `this` as its data, so the Input must stay at its address while the seat can
// send events. The keyboard and pointer come later, when the seat announces its abilities.
void Input::use_seat(wl_seat* seat) {
    seat_ = seat;
    wl_seat_add_listener(seat_, &seat_listener, this);
}

void Input::let_go_of_seat() {
    // Queues the release before the keyboard goes, so that whoever takes the keys afterwards sees
    // none left down. Without a keyboard there is nothing to release.
    if (keyboard_ != nullptr) release_all();
    drop_keyboard();
    drop_keymap();
    drop_pointer();
    destroy_held(cursor_surface_, wl_surface_destroy);
    destroy_held(cursor_theme_, wl_cursor_theme_destroy);
    destroy_held(xkb_, xkb_context_unref);
    seat_ = nullptr;
}

void Input::set_window(wl_surface* surface, int scale) {
    const bool new_scale = scale != scale_;
    window_ = surface;
    scale_ = scale;
    // Without an entry serial the new scale just waits in scale_, and the next entry of the
    // pointer draws the arrow with it.
    if (new_scale && pointer_serial_) set_cursor();
}

void Input::take_keys(std::vector<KeyInput>& keys) {
    keys.insert(keys.end(), inputs_.begin(), inputs_.end());
    inputs_.clear();
}

void Input::key_event(std::uint32_t evdev_code, bool down) {
    inputs_.push_back(wayland_key_input(down, evdev_code, typed_by(evdev_code), modifiers(), false));
    // The keymap counts keycodes from 8 above the kernel's, hence the + 8. It also says which keys
    // repeat, so pressing one that does not leaves an earlier key repeating, while a newer
    // repeating key takes over. The test of the rate keeps type_repeats from dividing by zero.
    if (down && keymap_ != nullptr && repeat_rate_ > 0 && xkb_keymap_key_repeats(keymap_, evdev_code + 8) != 0) {
        repeat_key_ = evdev_code;
        next_repeat_ = Clock::now() + std::chrono::milliseconds(repeat_delay_ms_);
    } else if (!down && repeat_key_ == evdev_code) {
        // Only the repeating key's own release stops it: with A held and then B, letting go of A
        // leaves B repeating.
        repeat_key_.reset();
    }
}

std::optional<std::chrono::steady_clock::time_point> Input::next_repeat() const {
    if (!repeat_key_) return std::nullopt;
    return next_repeat_;
}

void Input::type_repeats() {
    if (!repeat_key_) return;
    const auto now = Clock::now();
    // The compositor's rate is in repeats a second: 25 gives 40,000 microseconds between two.
    const auto interval = std::chrono::microseconds(1'000'000 / repeat_rate_);
    // A thread that was kept from running types one repeat, not the ones it missed.
    if (now - next_repeat_ > std::chrono::milliseconds(250)) next_repeat_ = now;
    // Catches up on short delays: at 40 ms apart and 100 ms late, it types three repeats and
    // leaves the next due in 20 ms. The character is looked up anew for each, so a modifier
    // pressed meanwhile changes what is typed.
    while (next_repeat_ <= now) {
        inputs_.push_back(wayland_key_input(true, *repeat_key_, typed_by(*repeat_key_), modifiers(), true));
        next_repeat_ += interval;
    }
}

// Every key goes up at a change of activation, as the contract says; a held key no longer
// repeats.
void Input::release_all() {
    inputs_.push_back({KeyInput::Kind::release_all});
    repeat_key_.reset();
}

char32_t Input::typed_by(std::uint32_t evdev_code) const {
    // Without a keymap a key still goes into the queue by its code, but with 0, which types no
    // character.
    return key_state_ != nullptr ? xkb_state_key_get_utf32(key_state_, evdev_code + 8) : 0;
}

TypingModifiers Input::modifiers() const {
    TypingModifiers held;
    if (key_state_ == nullptr) return held;
    // The call gives 1 for held, 0 for not held and a negative number for a modifier that the
    // keymap lacks; > 0 counts the last as not held.
    const auto active = [this](const char* name) { return xkb_state_mod_name_is_active(key_state_, name, XKB_STATE_MODS_EFFECTIVE) > 0; };
    held.ctrl = active(XKB_MOD_NAME_CTRL);
    held.alt = active(XKB_MOD_NAME_ALT);
    held.logo = active(XKB_MOD_NAME_LOGO);
    return held;
}

// Takes over `fd`, which is closed at the end whether or not the keymap could be used.
void Input::take_keymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (xkb_ == nullptr) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // The keymap is the compositor's text, ended by a NUL within its size or not.
            const char* keymap_text = static_cast<const char*>(text);
            xkb_keymap* keymap = xkb_ == nullptr ? nullptr
                                                 : xkb_keymap_new_from_buffer(xkb_, keymap_text, strnlen(keymap_text, size),
                                                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            // Replaces the old keymap only once the new one has compiled, so a bad text leaves the
            // keyboard working as before. The new state starts with no modifiers held, until the
            // compositor's next modifiers event.
            if (keymap != nullptr) {
                drop_keymap();
                keymap_ = keymap;
                key_state_ = xkb_state_new(keymap_);
            }
        }
    }
    close(fd);
}

void Input::drop_keymap() {
    destroy_held(key_state_, xkb_state_unref);
    destroy_held(keymap_, xkb_keymap_unref);
}

void Input::seat_abilities(std::uint32_t abilities) {
    const bool has_pointer = (abilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool has_keyboard = (abilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    // Acts only where the announcement differs from what is held, so a repeated one neither makes
    // a second pointer nor drops the first.
    if (has_pointer != (pointer_ != nullptr)) has_pointer ? take_pointer() : drop_pointer();
    if (has_keyboard == (keyboard_ != nullptr)) return;
    if (has_keyboard) {
        take_keyboard();
    } else {
        drop_keyboard();
        // A keyboard that is gone sends no more key releases, so they are queued here in its
        // place.
        release_all();
    }
}

void Input::take_keyboard() {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &keyboard_listener, this);
}

void Input::take_pointer() {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &pointer_listener, this);
}

// The release request exists only from a certain version of the interface, so let_go gets that
// version along with both ways to end the object.
void Input::drop_keyboard() { let_go(keyboard_, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release, wl_keyboard_destroy); }

void Input::drop_pointer() {
    let_go(pointer_, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release, wl_pointer_destroy);
    // The serial belonged to this pointer's entry and means nothing to a later pointer.
    pointer_serial_.reset();
}

// Over the window the pointer is the desktop's arrow, as over any program's window; the frame's
// own parts are libdecor's to set.
void Input::pointer_entered(wl_surface* surface, std::uint32_t serial) {
    if (surface == nullptr || surface != window_) return;
    pointer_serial_ = serial;
    set_cursor();
}

void Input::set_cursor() {
    // The compositor accepts a cursor only with the serial of the pointer's entry, so nothing can
    // be set before one.
    if (pointer_ == nullptr || !pointer_serial_) return;
    const int scale = scale_;
    // A theme is loaded for one pixel size, so a changed scale needs it loaded again; otherwise it
    // is kept from entry to entry.
    if (cursor_theme_ == nullptr || cursor_scale_ != scale) {
        destroy_held(cursor_theme_, wl_cursor_theme_destroy);
        const char* size = std::getenv("XCURSOR_SIZE");
        // An unset size, zero, a negative number or plain text all end as 0, which becomes 24
        // below: at scale 2 the theme is loaded at 48 pixels.
        const int points = size != nullptr ? std::clamp(std::atoi(size), 0, 256) : 0;
        cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), (points > 0 ? points : 24) * scale, connection_.shm());
        cursor_scale_ = scale;
    }
    wl_cursor* arrow = cursor_theme_ != nullptr ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
    if (arrow == nullptr || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    // The buffer is the theme's and goes with it; it must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    if (cursor_surface_ == nullptr) cursor_surface_ = wl_compositor_create_surface(connection_.compositor());
    wl_surface_set_buffer_scale(cursor_surface_, scale);
    wl_surface_attach(cursor_surface_, buffer, 0, 0);
    wl_surface_damage(cursor_surface_, 0, 0, static_cast<std::int32_t>(image->width), static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursor_surface_);
    // The hotspot is in the image's pixels but is wanted in surface units: 8 pixels at scale 2
    // become 4.
    wl_pointer_set_cursor(pointer_, *pointer_serial_, cursor_surface_, static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

const wl_seat_listener Input::seat_listener = {
    [](void* data, wl_seat*, std::uint32_t abilities) { static_cast<Input*>(data)->seat_abilities(abilities); },
    [](void*, wl_seat*, const char*) {},
};

// The entries are in the order of the protocol's events, which is how libwayland finds them; one
// out of place would receive another event's arguments.
const wl_keyboard_listener Input::keyboard_listener = {
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        static_cast<Input*>(data)->take_keymap(format, fd, size);
    },
    // enter and leave: the window gained or lost activation.
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { static_cast<Input*>(data)->release_all(); },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { static_cast<Input*>(data)->release_all(); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        static_cast<Input*>(data)->key_event(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        Input& input = *static_cast<Input*>(data);
        // The compositor sends one layout that is already worked out, passed as the locked one
        // with the other two at 0.
        if (input.key_state_ != nullptr) xkb_state_update_mask(input.key_state_, depressed, latched, locked, 0, 0, group);
    },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        Input& input = *static_cast<Input*>(data);
        // The compositor's numbers, kept within what a keyboard does: rate 0 is no repeat.
        input.repeat_rate_ = std::clamp(rate, 0, 1000);
        input.repeat_delay_ms_ = std::clamp(delay, 0, 10'000);
        // Ends a repeat already running, since type_repeats divides by the rate whenever a repeat
        // key is set.
        if (input.repeat_rate_ == 0) input.repeat_key_.reset();
    },
};

const wl_pointer_listener Input::pointer_listener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
        static_cast<Input*>(data)->pointer_entered(surface, serial);
    },
    [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        Input& input = *static_cast<Input*>(data);
        // Leaving another surface, such as a part of the frame, does not touch the serial of an
        // entry to the window.
        if (surface == input.window_) input.pointer_serial_.reset();
    },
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
