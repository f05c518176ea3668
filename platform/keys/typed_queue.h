#pragma once
// The typed-key queue that the key state (key_state.h) keeps, oldest first, and alone changes.
// The test hooks read it too, to count the keys waiting without taking any (test_hooks.h); the
// program has no use for the count, so the key state gives none. Guarded by the screen lock.
// Internal to the platform layer.

#include <deque>
#include <string>

namespace key_state_detail {
extern std::deque<std::string> typed;
}  // namespace key_state_detail
