#include "platform/web/page_window.h"

#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/key_feed.h"
#include "platform/keyboard.h"
#include "platform/test_hooks.h"
#include "platform/web/web_keys.h"
#include "platform/window_cycle.h"

namespace {

// Keys must not pile up while the cycles are held up (the build without threads in a long pass).
constexpr std::size_t INPUT_LIMIT = 1024;

struct PageWindow {
    // The page's key events, pushed on the browser's main thread, taken by each cycle.
    std::mutex input_mutex;
    bool open = false;
    std::vector<KeyInput> inputs;

    // The cycles' own: the lines taken at the last cycle, as the screen has them (0xAARRGGBB).
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> taken;
    std::vector<int> taken_runs;  // first, end, first, end ...

    // What the canvas is painted from: bytes R, G, B, 255 (words 0xFFBBGGRR in WebAssembly's
    // little-endian memory), and the lines changed since the last paint. Written by the cycles,
    // read by the painting on the main thread.
    std::mutex frame_mutex;
    std::vector<std::uint32_t> rgba;
    std::vector<std::uint8_t> line_changed;
    std::vector<int> paint_runs;

    // Held and waiting keys, counted by the cycle after a test asked, and at no other one.
    std::atomic<unsigned> key_counts_asked{0};
    std::atomic<unsigned> key_counts_answered{0};
    std::atomic<int> keys_held{0};
    std::atomic<int> keys_waiting{0};
};

PageWindow page;

// The page's script (web/page/page.js) sizes its canvas; 0 when the page has none.
EM_JS(int, open_page_canvas, (int width, int height, const char* title), {
    if (!Module.lightdemoWindow) return 0;
    Module.lightdemoWindow.open(width, height, UTF8ToString(title));
    return 1;
});

EM_JS(void, paint_page_canvas, (), {
    if (Module.lightdemoWindow && Module.lightdemoWindow.paint) Module.lightdemoWindow.paint();
});

// A screen pixel 0xAARRGGBB as the canvas's bytes R, G, B, 255:
// red and blue trade places. Whole words, which the compiler turns into vector code.
constexpr std::uint32_t canvas_word(std::uint32_t pixel) {
    return 0xFF000000 | (pixel & 0x0000FF00) | (pixel >> 16 & 0xFF) | (pixel & 0xFF) << 16;
}

// The key events this cycle applies; `all` tells whether none are left for the next.
std::vector<KeyInput> take_inputs(bool& all) {
    std::lock_guard guard(page.input_mutex);
    const auto end = page.inputs.begin() + static_cast<std::ptrdiff_t>(key_inputs_for_one_cycle(page.inputs));
    std::vector<KeyInput> taken(page.inputs.begin(), end);
    page.inputs.erase(page.inputs.begin(), end);
    all = page.inputs.empty();
    return taken;
}

// Turns the lines the cycle took into canvas bytes and marks them for the next paint: the
// window's present. Outside the screen lock.
void show_taken_lines() {
    const auto width = static_cast<std::size_t>(page.width);
    std::lock_guard guard(page.frame_mutex);
    for (std::size_t r = 0; r < page.taken_runs.size(); r += 2) {
        const auto first = static_cast<std::size_t>(page.taken_runs[r]);
        const auto end = static_cast<std::size_t>(page.taken_runs[r + 1]);
        const std::uint32_t* from = page.taken.data() + first * width;
        std::uint32_t* to = page.rgba.data() + first * width;
        for (std::size_t i = 0; i < (end - first) * width; ++i) to[i] = canvas_word(from[i]);
        std::fill(page.line_changed.begin() + static_cast<std::ptrdiff_t>(first),
                  page.line_changed.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{1});
    }
}

// What the canvas shows once painted. The cycles alone write it, so they read it unlocked.
WindowPixels shown_picture() {
    return WindowPixels{WindowPixels::Layout::rgba_bytes, page.width, page.height, page.rgba.data(),
                        static_cast<std::size_t>(page.width) * 4};
}

}  // namespace

bool open_page_window(Screen& screen, const std::string& title) {
    page.width = static_cast<int>(screen.image->width);
    page.height = static_cast<int>(screen.image->height);
    const auto pixels = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
    page.taken.assign(pixels, 0);
    page.taken_runs.clear();
    {
        std::lock_guard guard(page.frame_mutex);
        page.rgba.assign(pixels, canvas_word(0));
        page.line_changed.assign(static_cast<std::size_t>(page.height), 0);
    }
    {
        std::lock_guard guard(page.input_mutex);
        page.inputs.clear();
        page.open = true;
    }
    if (open_page_canvas(page.width, page.height, title.c_str()) != 0) return true;
    close_page_window();
    return false;
}

bool run_page_cycle(Screen& screen) {
    // Read before the keys are taken, so that the answer counts every key pushed before the ask.
    const unsigned asked = page.key_counts_asked.load();
    bool all_inputs = false;
    const std::vector<KeyInput> inputs = take_inputs(all_inputs);

    screen.lock.lock();
    page.taken_runs.clear();
    const auto width = static_cast<std::size_t>(page.width);
    take_marked_lines(screen, page.height, [&](int first, int end) {
        std::memcpy(page.taken.data() + static_cast<std::size_t>(first) * width, image_row(screen.image.get(), first),
                    static_cast<std::size_t>(end - first) * width * 4);
        page.taken_runs.push_back(first);
        page.taken_runs.push_back(end);
    });
    for (const KeyInput& input : inputs) keyboard_apply(input);
    // The answer waits for the cycle that has applied every key pushed before the ask.
    const bool count_keys = all_inputs && asked != page.key_counts_answered.load();
    if (count_keys) {
        int held = 0;
        for (int code = 1; code < 128; ++code) held += key_down(code) != 0 ? 1 : 0;
        page.keys_held.store(held);
        page.keys_waiting.store(typed_keys_waiting());
    }
    const bool stopping = screen.stop_requested;
    screen.lock.unlock();

    if (!page.taken_runs.empty()) present_window(screen, show_taken_lines, shown_picture);
    if (count_keys) page.key_counts_answered.store(asked);
    note_window_cycle(screen);
    return stopping;
}

void paint_page_now() { paint_page_canvas(); }

void close_page_window() {
    std::lock_guard guard(page.input_mutex);
    page.open = false;
    page.inputs.clear();
}

// ---- Called from the page's script on the browser's main thread ---------------------------

extern "C" {

// A key event of the page: kind 0 down, 1 up, 2 the page lost or gained focus or was hidden.
// `usage` is the key's USB usage id from KeyboardEvent.code, `code_point` the character
// KeyboardEvent.key names (0 for none), `modifiers` bits 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
EMSCRIPTEN_KEEPALIVE void lightdemo_window_key(int kind, int usage, int code_point, int modifiers, int repeat) {
    const KeyInput input = web_key_input(kind, usage, code_point, modifiers, repeat != 0);
    std::lock_guard guard(page.input_mutex);
    if (!page.open) return;
    page.inputs.push_back(input);
    if (page.inputs.size() > INPUT_LIMIT) page.inputs.erase(page.inputs.begin(), page.inputs.end() - INPUT_LIMIT);
}

// Painting: lightdemo_window_paint_begin holds the frame until lightdemo_window_paint_end and
// returns how many runs of changed lines to paint (their bounds at lightdemo_window_paint_runs(),
// the pixels at lightdemo_window_pixels()); the page copies them out in between.
EMSCRIPTEN_KEEPALIVE int lightdemo_window_paint_begin() {
    page.frame_mutex.lock();
    page.paint_runs.clear();
    int start = -1;
    for (int line = 0; line <= page.height; ++line) {
        const bool changed = line < page.height && page.line_changed[static_cast<std::size_t>(line)] != 0;
        if (changed && start < 0) start = line;
        if (!changed && start >= 0) {
            page.paint_runs.push_back(start);
            page.paint_runs.push_back(line);
            start = -1;
        }
    }
    std::fill(page.line_changed.begin(), page.line_changed.end(), std::uint8_t{0});
    return static_cast<int>(page.paint_runs.size() / 2);
}
EMSCRIPTEN_KEEPALIVE const int* lightdemo_window_paint_runs() { return page.paint_runs.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint32_t* lightdemo_window_pixels() { return page.rgba.data(); }
EMSCRIPTEN_KEEPALIVE void lightdemo_window_paint_end() { page.frame_mutex.unlock(); }

// For the page's tests: asks the next cycle to count the held and the waiting keys, and returns
// the number of the ask; once lightdemo_window_key_counts_answered() has reached it,
// lightdemo_window_keys_held() and lightdemo_window_keys_waiting() give what that cycle saw.
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_window_ask_key_counts() { return page.key_counts_asked.fetch_add(1) + 1; }
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_window_key_counts_answered() { return page.key_counts_answered.load(); }
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_held() { return page.keys_held.load(); }
EMSCRIPTEN_KEEPALIVE int lightdemo_window_keys_waiting() { return page.keys_waiting.load(); }

}  // extern "C"
