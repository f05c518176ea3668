#include "platform/web/page_window.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/screen/line_runs.h"
#include "platform/screen/window_cycle.h"
#include "platform/web/keys.h"

namespace {

// Keys must not pile up while the cycles are held up (the build without threads in a long pass).
constexpr std::size_t INPUT_LIMIT = 1024;

struct PageWindow {
    // The page's key events, pushed on the browser's main thread, taken by each cycle.
    std::mutex input_mutex;
    bool open = false;
    std::vector<KeyInput> inputs;

    // The cycles' own: the lines taken at the last cycle, as the screen has them (0xAARRGGBB).
    std::optional<ScreenCopy> taken;
    std::vector<int> taken_runs;  // first, end, first, end ...

    // What the canvas is painted from: bytes R, G, B, 255 (words 0xFFBBGGRR in WebAssembly's
    // little-endian memory), and the lines changed since the last paint. Written by the cycles,
    // read by the painting on the main thread.
    std::mutex frame_mutex;
    std::vector<std::uint32_t> rgba;
    std::vector<std::uint8_t> line_changed;
    std::vector<int> paint_runs;

    std::optional<WindowCycle> cycle;
};

PageWindow canvas_window;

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

// The key events the page took in since the last cycle. Under the screen lock.
void take_keys(std::vector<KeyInput>& keys) {
    std::lock_guard guard(canvas_window.input_mutex);
    keys.insert(keys.end(), canvas_window.inputs.begin(), canvas_window.inputs.end());
    canvas_window.inputs.clear();
}

// Keeps lines first..end − 1 of the screen as they are now. Under the screen lock.
void take_lines(int first, int end) {
    canvas_window.taken->copy_lines(first, end);
    canvas_window.taken_runs.push_back(first);
    canvas_window.taken_runs.push_back(end);
}

// Turns the lines the cycle took into canvas bytes and marks them for the next paint: the
// window's present. Outside the screen lock.
void show_taken_lines() {
    const auto width = static_cast<std::size_t>(canvas_window.taken->width());
    std::lock_guard guard(canvas_window.frame_mutex);
    for (std::size_t r = 0; r < canvas_window.taken_runs.size(); r += 2) {
        const auto first = static_cast<std::size_t>(canvas_window.taken_runs[r]);
        const auto end = static_cast<std::size_t>(canvas_window.taken_runs[r + 1]);
        const std::uint32_t* from = canvas_window.taken->line(static_cast<int>(first));
        std::uint32_t* to = canvas_window.rgba.data() + first * width;
        for (std::size_t i = 0; i < (end - first) * width; ++i) to[i] = canvas_word(from[i]);
        std::fill(canvas_window.line_changed.begin() + static_cast<std::ptrdiff_t>(first),
                  canvas_window.line_changed.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{1});
    }
    canvas_window.taken_runs.clear();
}

// What the canvas shows once painted. The cycles alone write it, so they read it unlocked.
WindowPixels shown_picture() {
    const int width = canvas_window.taken->width();
    return WindowPixels{WindowPixels::Layout::rgba_bytes, width, canvas_window.taken->height(), canvas_window.rgba.data(),
                        static_cast<std::size_t>(width) * 4};
}

}  // namespace

bool open_page_window(Screen& screen, const std::string& title) {
    const ScreenCopy& taken = canvas_window.taken.emplace(screen);
    const auto pixels = static_cast<std::size_t>(taken.width()) * static_cast<std::size_t>(taken.height());
    canvas_window.taken_runs.clear();
    {
        std::lock_guard guard(canvas_window.frame_mutex);
        canvas_window.rgba.assign(pixels, canvas_word(0));
        canvas_window.line_changed.assign(static_cast<std::size_t>(taken.height()), 0);
    }
    {
        std::lock_guard guard(canvas_window.input_mutex);
        canvas_window.inputs.clear();
        canvas_window.open = true;
    }
    if (open_page_canvas(taken.width(), taken.height(), title.c_str()) == 0) {
        close_page_window();
        return false;
    }
    canvas_window.cycle.emplace(screen, CycleSteps{[] {}, take_keys, take_lines, show_taken_lines, shown_picture}, WINDOW_PERIOD);
    return true;
}

WindowCycle& page_cycle() { return *canvas_window.cycle; }

void paint_page_now() { paint_page_canvas(); }

void close_page_window() {
    std::lock_guard guard(canvas_window.input_mutex);
    canvas_window.open = false;
    canvas_window.inputs.clear();
}

// ---- Called from the page's script on the browser's main thread ---------------------------

extern "C" {

// A key event of the page: kind 0 down, 1 up, 2 the page lost or gained focus or was hidden.
// `usage` is the key's USB usage id from KeyboardEvent.code, `code_point` the character
// KeyboardEvent.key names (0 for none), `modifiers` bits 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
EMSCRIPTEN_KEEPALIVE void lightdemo_window_key(int kind, int usage, int code_point, int modifiers, int repeat) {
    const KeyInput input = web_key_input(kind, usage, code_point, modifiers, repeat != 0);
    std::lock_guard guard(canvas_window.input_mutex);
    if (!canvas_window.open) return;
    canvas_window.inputs.push_back(input);
    if (canvas_window.inputs.size() > INPUT_LIMIT) canvas_window.inputs.erase(canvas_window.inputs.begin(), canvas_window.inputs.end() - INPUT_LIMIT);
}

// Painting: lightdemo_window_paint_begin holds the frame until lightdemo_window_paint_end and
// returns how many runs of changed lines to paint (their bounds at lightdemo_window_paint_runs(),
// the pixels at lightdemo_window_pixels()); the page copies them out in between.
EMSCRIPTEN_KEEPALIVE int lightdemo_window_paint_begin() {
    canvas_window.frame_mutex.lock();
    canvas_window.paint_runs.clear();
    for_each_marked_run(canvas_window.line_changed, [](int first, int end) {
        canvas_window.paint_runs.push_back(first);
        canvas_window.paint_runs.push_back(end);
    });
    std::fill(canvas_window.line_changed.begin(), canvas_window.line_changed.end(), std::uint8_t{0});
    return static_cast<int>(canvas_window.paint_runs.size() / 2);
}
EMSCRIPTEN_KEEPALIVE const int* lightdemo_window_paint_runs() { return canvas_window.paint_runs.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint32_t* lightdemo_window_pixels() { return canvas_window.rgba.data(); }
EMSCRIPTEN_KEEPALIVE void lightdemo_window_paint_end() { canvas_window.frame_mutex.unlock(); }

}  // extern "C"
