// The page's test build: what the page's tests ask of the program from the browser's main
// thread, where they cannot take the screen lock. Only the platform's test build has it.

#include <emscripten.h>

#include "platform/test_hooks.h"

extern "C" {

// The key counts of test_hooks.h.
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_window_ask_key_counts() { return ask_window_key_counts(); }
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_window_key_counts_answered() { return window_key_counts().answered; }
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_held() { return window_key_counts().held; }
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_waiting() { return window_key_counts().waiting; }

}  // extern "C"
