// The window side in a web page: a <canvas> of the screen's size, served by the browser's main
// thread at every animation frame while the program runs on a worker thread of its own.
//
// The main thread must never wait long, so it takes its turn at the screen lock without
// blocking (FairLock::join_queue) and looks for it for a few milliseconds at most; when the
// drawing thread's pass outlasts that, the ticket keeps the main thread's place and the next
// animation frame looks again. With its turn it does what the native window thread does under
// the lock: copies the marked lines, applies the key events gathered since the last cycle and
// notes a stop. The pixels go to the canvas afterwards, outside the lock.

#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyboard_state.h"
#include "platform/screen_record.h"
#include "platform/test_hooks.h"
#include "platform/web/web_keys.h"
#include "platform/window.h"
#include "platform/window_cycle.h"

namespace {

// How long one animation frame may wait for its turn at the lock.
constexpr double TURN_WAIT_MS = 6.0;

// Touched by the browser's main thread only: the window opens there (start_window runs
// open_page_window on it), and the animation frames and key events come there.
struct PageWindow {
    Screen* served = nullptr;  // the open screen, null before it opens and after its last cycle
    bool holds_ticket = false;
    FairLock::Ticket ticket = 0;
    std::vector<KeyInput> inputs;
    // The lines taken at the last cycle, as the screen has them (0xAARRGGBB words), and as the
    // canvas wants them (bytes R, G, B, 255).
    std::vector<std::uint32_t> taken;
    std::vector<std::uint8_t> rgba;
    // Runs of lines to paint: first, end, first, end ...
    std::vector<int> runs;
    int width = 0;
    int height = 0;
    int keys_waiting = 0;  // typed keys queued at the last cycle
    int keys_held = 0;  // PC codes held at the last cycle
};

PageWindow page;

// The page's script (web/page.js) gives the canvas; 0 when the page has none.
EM_JS(int, open_page_canvas, (int width, int height, const char* title), {
    if (!Module.lightdemoWindow) return 0;
    Module.lightdemoWindow.open(width, height, UTF8ToString(title));
    return 1;
});

// Turns the taken lines into canvas bytes, outside the lock.
void convert_taken_lines() {
    const auto width = static_cast<std::size_t>(page.width);
    for (std::size_t r = 0; r < page.runs.size(); r += 2) {
        for (int line = page.runs[r]; line < page.runs[r + 1]; ++line) {
            const std::uint32_t* from = page.taken.data() + static_cast<std::size_t>(line) * width;
            std::uint8_t* to = page.rgba.data() + static_cast<std::size_t>(line) * width * 4;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = from[x];
                to[4 * x] = static_cast<std::uint8_t>(pixel >> 16);
                to[4 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
                to[4 * x + 2] = static_cast<std::uint8_t>(pixel);
                to[4 * x + 3] = 255;
            }
        }
    }
}

// On the browser's main thread.
int open_page_window(Screen* screen, const char* title) {
    page.width = static_cast<int>(screen->image->width);
    page.height = static_cast<int>(screen->image->height);
    const auto pixels = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
    page.taken.assign(pixels, 0);
    page.rgba.assign(pixels * 4, 0);
    for (std::size_t i = 3; i < page.rgba.size(); i += 4) page.rgba[i] = 255;
    page.inputs.clear();
    page.runs.clear();
    page.holds_ticket = false;
    page.served = screen;
    if (open_page_canvas(page.width, page.height, title) != 0) return 1;
    page.served = nullptr;
    return 0;
}

}  // namespace

// ---- Called from the page's script on the browser's main thread ---------------------------

extern "C" {

// One cycle at an animation frame. Returns the number of line runs to paint (their bounds at
// lightdemo_window_runs(), the pixels at lightdemo_window_pixels()); −2 when the turn at the
// lock did not come in time, so that nothing was done; −1 when the screen has been closed and
// the canvas is no longer served.
EMSCRIPTEN_KEEPALIVE int lightdemo_window_cycle() {
    Screen* screen = page.served;
    if (screen == nullptr) return -1;
    if (!page.holds_ticket) {
        page.ticket = screen->lock.join_queue();
        page.holds_ticket = true;
    }
    const double give_up = emscripten_get_now() + TURN_WAIT_MS;
    while (!screen->lock.try_turn(page.ticket)) {
        if (emscripten_get_now() > give_up) return -2;
    }
    page.holds_ticket = false;

    page.runs.clear();
    const auto width = static_cast<std::size_t>(page.width);
    take_marked_lines(*screen, page.height, [&](int first, int end) {
        std::memcpy(page.taken.data() + static_cast<std::size_t>(first) * width, image_row(screen->image.get(), first),
                    static_cast<std::size_t>(end - first) * width * 4);
        page.runs.push_back(first);
        page.runs.push_back(end);
    });
    for (const KeyInput& input : page.inputs) keyboard_apply(input);
    page.inputs.clear();
    page.keys_waiting = typed_keys_waiting();
    page.keys_held = 0;
    for (int code = 1; code < 128; ++code) page.keys_held += key_down(code) != 0 ? 1 : 0;
    const bool stopping = screen->stop_requested;
    screen->lock.unlock();

    convert_taken_lines();
    if (!page.runs.empty()) {
        // The page's script paints the runs once this cycle returns.
        present_window(*screen, [] {}, [] {
            return WindowPixels{WindowPixels::Layout::rgba_bytes, page.width, page.height, page.rgba.data(),
                                static_cast<std::size_t>(page.width) * 4};
        });
    }
    note_window_cycle(*screen);
    if (stopping) {
        page.served = nullptr;
        note_window_finished(*screen);
    }
    return static_cast<int>(page.runs.size() / 2);
}

// How many typed keys waited in the queue at the last cycle; the page shows it to its tests,
// which learn from it that the program has read a key.
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_waiting() { return page.keys_waiting; }
// How many keys (PC codes) were held at the last cycle, for the same tests.
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_held() { return page.keys_held; }
EMSCRIPTEN_KEEPALIVE const int* lightdemo_window_runs() { return page.runs.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lightdemo_window_pixels() { return page.rgba.data(); }

// A key event of the page: kind 0 down, 1 up, 2 the page lost or gained focus. `usage` is the
// key's USB usage id from KeyboardEvent.code, `code_point` the character KeyboardEvent.key
// names (0 for none), `modifiers` bits 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
EMSCRIPTEN_KEEPALIVE void lightdemo_window_key(int kind, int usage, int code_point, int modifiers, int repeat) {
    if (page.served == nullptr) return;
    page.inputs.push_back(web_key_input(kind, usage, code_point, modifiers, repeat != 0));
    // A page left open in the background gets no animation frames; its keys must not pile up.
    constexpr std::size_t INPUT_LIMIT = 1024;
    if (page.inputs.size() > INPUT_LIMIT) page.inputs.erase(page.inputs.begin(), page.inputs.end() - INPUT_LIMIT);
}

}  // extern "C"

// ---- The window interface, called on the program's thread ---------------------------------

WindowStart start_window(Screen& screen, const std::string& title) {
    WindowStart start;
    if (emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_III, open_page_window, &screen, title.c_str()) == 0) {
        start.failure = "the page has no canvas for the screen";
        return start;
    }
    start.opened = true;
    start.driver_name = "canvas";
    return start;
}

void finish_window(Screen& screen) {
    std::unique_lock guard(screen.cycle_mutex);
    screen.cycle_changed.wait(guard, [&] { return screen.window_finished; });
}
