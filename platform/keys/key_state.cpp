#include "platform/keys/key_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "platform/keys/typed_queue.h"

// Guarded by the screen lock, as the rest of the key state.
std::deque<std::string> key_state_detail::typed;
using key_state_detail::typed;

namespace {

constexpr int KEY_IDS = 512;
constexpr std::size_t QUEUE_LENGTH = 15;
// A press applied during one pass is looked at by the next one at the latest.
constexpr std::uint8_t PASSES_TO_SEE_A_PRESS = 2;

// Guarded by the screen lock. A PC code counts as held while any physical key that gives it is
// down, which makes a grey cursor key and its keypad twin one key.
struct Keyboard {
    std::array<bool, KEY_IDS> key_held{};
    std::array<int, KEY_IDS> key_code{};
    std::array<int, 128> holders{};
    std::array<std::uint8_t, 128> passes_until_seen{};
    std::array<bool, 128> pressed_in_wait{};
    int last_looked_at = 0;          // the PC code the program asked for last in this pass
    bool last_looked_at_held = false;  // and whether it was held then
    int waited_for = 0;              // the PC code whose release the program waits for, or 0
};

Keyboard keyboard;

// Presses made in the wait become ordinary held keys, whose press the program has yet to see.
void end_wait() {
    keyboard.waited_for = 0;
    keyboard.pressed_in_wait.fill(false);
}

void release_all() {
    keyboard.key_held.fill(false);
    keyboard.holders.fill(0);
    keyboard.passes_until_seen.fill(0);
    keyboard.last_looked_at = 0;
    end_wait();
}

void queue_typed(std::string key) {
    if (typed.size() == QUEUE_LENGTH) typed.pop_front();
    typed.push_back(std::move(key));
}

bool is_pc_code(int code) { return code > 0 && code < 128; }

}  // namespace

void keyboard_type(const KeyInput& input) {
    if (input.kind == KeyInput::Kind::close_button) {
        queue_typed(std::string{'\xFF', 'k'});
    } else if (input.kind == KeyInput::Kind::press) {
        if (input.character >= 0 && input.character <= 255) {
            queue_typed(std::string(1, static_cast<char>(input.character)));
        } else if (is_pc_code(input.pc_scancode)) {
            queue_typed(std::string{'\xFF', static_cast<char>(input.pc_scancode)});
        }
    }
}

void keyboard_hold(const KeyInput& input) {
    const bool known_key = input.key_id >= 0 && input.key_id < KEY_IDS;
    switch (input.kind) {
    case KeyInput::Kind::press:
        if (known_key && is_pc_code(input.pc_scancode) && !keyboard.key_held[input.key_id]) {
            keyboard.key_held[input.key_id] = true;
            keyboard.key_code[input.key_id] = input.pc_scancode;
            ++keyboard.holders[input.pc_scancode];
            const auto code = static_cast<std::size_t>(input.pc_scancode);
            keyboard.passes_until_seen[code] = PASSES_TO_SEE_A_PRESS;
            if (keyboard.waited_for != 0) keyboard.pressed_in_wait[code] = true;
        }
        break;
    case KeyInput::Kind::release:
        if (known_key && keyboard.key_held[input.key_id]) {
            keyboard.key_held[input.key_id] = false;
            const int code = keyboard.key_code[input.key_id];
            if (--keyboard.holders[code] == 0) {
                keyboard.pressed_in_wait[static_cast<std::size_t>(code)] = false;
                if (code == keyboard.waited_for) end_wait();
            }
        }
        break;
    case KeyInput::Kind::release_all:
        release_all();
        break;
    case KeyInput::Kind::close_button:
        break;
    }
}

void keyboard_reset() {
    release_all();
    typed.clear();
}

bool key_code_held(int scancode) { return is_pc_code(scancode) && keyboard.holders[static_cast<std::size_t>(scancode)] > 0; }

bool key_press_unseen(int scancode) { return is_pc_code(scancode) && keyboard.passes_until_seen[static_cast<std::size_t>(scancode)] > 0; }

bool program_waits_for_release() { return keyboard.waited_for != 0; }

void note_key_looked_at(int scancode) {
    if (!is_pc_code(scancode)) return;
    keyboard.passes_until_seen[static_cast<std::size_t>(scancode)] = 0;
    const bool held = key_code_held(scancode);
    if (keyboard.waited_for != 0 && (scancode != keyboard.waited_for || !held)) end_wait();
    keyboard.last_looked_at = scancode;
    keyboard.last_looked_at_held = held;
}

void note_typed_keys_read() {
    if (keyboard.waited_for == 0 && keyboard.last_looked_at_held && key_code_held(keyboard.last_looked_at)) {
        keyboard.waited_for = keyboard.last_looked_at;
    }
}

void note_program_pass() {
    for (std::uint8_t& passes : keyboard.passes_until_seen) passes = passes > 0 ? static_cast<std::uint8_t>(passes - 1) : 0;
    keyboard.last_looked_at = 0;
    end_wait();
}

bool take_typed_key(std::string& key) {
    if (typed.empty()) return false;
    key = std::move(typed.front());
    typed.pop_front();
    return true;
}

namespace {

// Whether the release of `input`'s key must wait for a later cycle (apply_inputs_for_one_cycle).
bool release_waits(const KeyInput& input) {
    if (input.key_id < 0 || input.key_id >= KEY_IDS || !keyboard.key_held[input.key_id]) return false;
    const auto code = static_cast<std::size_t>(keyboard.key_code[input.key_id]);
    return keyboard.passes_until_seen[code] > 0 && !keyboard.pressed_in_wait[code];
}

}  // namespace

void apply_inputs_for_one_cycle(std::vector<KeyInput>& inputs) {
    std::vector<KeyInput> kept;
    std::vector<int> waiting;  // key ids whose events wait
    const auto among = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (const KeyInput& input : inputs) {
        if (input.kind == KeyInput::Kind::release_all) {
            for (const KeyInput& earlier : kept) keyboard_hold(earlier);
            kept.clear();
            waiting.clear();
            keyboard_hold(input);
            continue;
        }
        // Key 0 is a key the window system does not know, which holds nothing.
        const bool held_key = input.key_id != 0;
        if (held_key && among(waiting, input.key_id)) {
            kept.push_back(input);
            continue;
        }
        if (held_key && input.kind == KeyInput::Kind::release && release_waits(input)) {
            waiting.push_back(input.key_id);
            kept.push_back(input);
            continue;
        }
        const bool waited = program_waits_for_release();
        keyboard_hold(input);
        if (held_key && waited && !program_waits_for_release()) waiting.push_back(input.key_id);
    }
    inputs.swap(kept);
}
