#include "demo/controls.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/keyboard.h"

void wait_for_release(int scancode) {
    // The window side takes in key events once a cycle, about every 10 ms: looking between
    // short sleeps sees the release as soon, and leaves the processor to others meanwhile.
    constexpr auto LOOK_EVERY = std::chrono::milliseconds(1);
    while (key_down(scancode) != 0) {
        while (!read_key().empty()) {
        }
        std::this_thread::sleep_for(LOOK_EVERY);
    }
}

namespace {

// Asks the light for a new setting and shows what it keeps: a value it refuses leaves both.
void show_intensity(DemoState& state, std::uint32_t intensity) {
    set_intensity(*state.user_light, intensity);
    state.shown_intensity = get_intensity(*state.user_light);
}

void show_falloff(DemoState& state, double falloff) {
    set_falloff(*state.user_light, falloff);
    state.shown_falloff = get_falloff(*state.user_light);
}

}  // namespace

void apply_controls(DemoState& state) {
    Light& light = *state.user_light;
    if (key_down(keys::LEFT) != 0) set_x(light, get_x(light) - MOVE_STEP);
    if (key_down(keys::RIGHT) != 0) set_x(light, get_x(light) + MOVE_STEP);
    if (key_down(keys::UP) != 0) set_y(light, get_y(light) - MOVE_STEP);
    if (key_down(keys::DOWN) != 0) set_y(light, get_y(light) + MOVE_STEP);
    if (key_down(keys::SPACE) != 0) {
        toggle(light);
        wait_for_release(keys::SPACE);
    }
    if (key_down(keys::HOME) != 0) {
        set_x(light, 0);
        set_y(light, 0);
    }
    // Page Down wraps below 10 to a value near 2^32, which the light refuses.
    if (key_down(keys::PAGE_UP) != 0) show_intensity(state, get_intensity(light) + INTENSITY_STEP);
    if (key_down(keys::PAGE_DOWN) != 0) show_intensity(state, get_intensity(light) - INTENSITY_STEP);
    if (key_down(keys::A) != 0) show_falloff(state, get_falloff(light) + FALLOFF_STEP);
    if (key_down(keys::Z) != 0) show_falloff(state, get_falloff(light) - FALLOFF_STEP);
    if (key_down(keys::ENTER) != 0) {
        state.colour_index = (state.colour_index + 1) % static_cast<std::int32_t>(LIGHT_COLOURS.size());
        set_colour(light, LIGHT_COLOURS[static_cast<std::size_t>(state.colour_index)]);
        wait_for_release(keys::ENTER);
    }
}
