#pragma once
// The test side: a window side made for tests, as SDL's dummy driver and GLFW's null platform
// are. It opens no window; it serves the screen through the same window cycle as every other
// side, and keeps what a window system would show: each presented frame, the cycles served and
// the keys that reach the program. Tests choose it before they open a screen; the program never
// links it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/key_state.h"

namespace test_side {

// Screens opened from now on (true) are served by the test side, or by the built-in side again
// (false). Only while no screen is open.
void use(bool on);

// What the side showed at its last present: 0x00RRGGBB words, row after row.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint64_t presents = 0;  // presents of the screen open now, or of the last one
};
Frame frame();
// The title the screen's window was opened with.
std::string title();

// Gives the side a key event, as a window system gives a real side its keyboard's: the next
// cycle takes it in, types it and holds it by the one key rule of every side.
void push_key(const KeyInput& input);

// Blocks until the side has served `cycles` more whole cycles (keys taken in, marked lines
// copied, frame presented); a cycle that starts after the call takes in every key pushed before
// it, so two suffice. False when no screen is open on the side, or it closes during the wait.
bool wait_for_cycles(int cycles);

}  // namespace test_side
