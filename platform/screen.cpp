#include "platform/screen.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/draw_target.h"
#include "platform/key_table.h"
#include "platform/keyboard_state.h"
#include "platform/program.h"
#include "platform/screen_lock.h"
#include "platform/test_hooks.h"

namespace {

constexpr auto WINDOW_PERIOD = std::chrono::milliseconds(10);
constexpr std::uint32_t SCREEN_START_PIXEL = 0xFF000000;

// A lock that serves its takers in the order they asked. A plain mutex lets the drawing
// thread, which unlocks and locks again at once, take it back before the waiting window thread
// wakes, and can starve the window for good; tickets make every waiter's turn come.
class FairLock {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        const std::uint64_t ticket = next_ticket_++;
        turn_.wait(guard, [&] { return now_serving_ == ticket; });
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            owner_.store(std::thread::id(), std::memory_order_relaxed);
            ++now_serving_;
        }
        turn_.notify_all();
    }
    // Only the holder's own thread can see its id here, so a relaxed read is exact for it.
    bool held_by_this_thread() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t now_serving_ = 0;
    std::atomic<std::thread::id> owner_{};
};

struct Screen {
    FairLock lock;
    Image* image = nullptr;
    ScreenInfo info;

    // Guarded by `lock`.
    std::vector<std::uint8_t> line_marked;
    bool any_line_marked = false;
    bool stop_requested = false;

    std::thread window_thread;

    // Wakes the window thread early for a stop, and lets waiters see whole cycles.
    std::mutex cycle_mutex;
    std::condition_variable cycle_changed;
    std::uint64_t cycles_completed = 0;
    bool wake_requested = false;
    bool thread_finished = false;
};

std::atomic<Screen*> current_screen{nullptr};
std::string last_failure_reason;

std::mutex hooks_mutex;
PlatformHooks hooks;
// Lets every unlock skip the hooks' mutex while none is set, which is always in the program.
std::atomic<bool> hooks_set{false};

std::atomic<bool> presenting{true};
std::atomic<bool> keeping_contents{false};
std::mutex contents_mutex;
WindowContents kept_contents;

// ---- The window thread -------------------------------------------------------------------

struct WindowStart {
    bool opened = false;
    std::string failure;
    int refresh_rate = 0;
    std::string driver_name;
};

bool is_invisible_driver(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

bool driver_was_asked_for(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && SDL_strcasestr(asked, driver) != nullptr;
}

std::string sdl_failure(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

KeyInput key_input_from(const SDL_KeyboardEvent& key) {
    KeyInput input;
    input.kind = key.type == SDL_KEYDOWN ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = std::clamp(static_cast<int>(key.keysym.scancode), 0, SDL_NUM_SCANCODES - 1);
    input.pc_scancode = pc_scancode_of(key.keysym.scancode);
    input.character = cp437_char_of(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    input.repeat = key.repeat != 0;
    return input;
}

// The window's events that concern the keyboard, gathered outside the screen lock.
void gather_key_inputs(std::vector<KeyInput>& inputs) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            inputs.push_back(key_input_from(event.key));
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                inputs.push_back({KeyInput::Kind::release_all});
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // The close button does not end the program; it types a key the program may read.
                inputs.push_back({KeyInput::Kind::close_button});
            }
            break;
        default:
            // SDL_QUIT follows the close of the last window and is answered above; the others
            // do not concern the screen.
            break;
        }
    }
}

class Window {
public:
    Window(Screen& screen, SDL_Window* window, SDL_Surface* surface) : screen_(screen), window_(window), surface_(surface) {
        const Uint32 format = surface_->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
            // A window in another format gets the lines through a staging surface that SDL
            // converts from, outside the lock.
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        copy_width_ = std::min<int>(surface_->w, static_cast<int>(screen_.image->width));
        copy_height_ = std::min<int>(surface_->h, static_cast<int>(screen_.image->height));
    }
    ~Window() {
        if (staging_ != nullptr) SDL_FreeSurface(staging_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool usable() const { return surface_->format->format == SDL_PIXELFORMAT_RGB888 || surface_->format->format == SDL_PIXELFORMAT_ARGB8888 || staging_ != nullptr; }

    // One cycle: take in events, copy the marked lines under the lock, present outside it.
    // Returns false once the screen is being closed.
    bool cycle() {
        inputs_.clear();
        gather_key_inputs(inputs_);
        rects_.clear();

        bool keep_running = true;
        screen_.lock.lock();
        copy_marked_lines();
        for (const KeyInput& input : inputs_) keyboard_apply(input);
        keep_running = !screen_.stop_requested;
        screen_.lock.unlock();

        present();
        return keep_running;
    }

private:
    SDL_Surface* copy_surface() const { return staging_ != nullptr ? staging_ : surface_; }

    void copy_marked_lines() {
        if (!screen_.any_line_marked) return;
        SDL_Surface* into = copy_surface();
        const std::size_t row_bytes = static_cast<std::size_t>(copy_width_) * 4;
        int run_start = -1;
        for (int line = 0; line <= copy_height_; ++line) {
            const bool marked = line < copy_height_ && screen_.line_marked[static_cast<std::size_t>(line)] != 0;
            if (marked) {
                std::memcpy(static_cast<std::uint8_t*>(into->pixels) + static_cast<std::size_t>(line) * static_cast<std::size_t>(into->pitch),
                            image_row(screen_.image, line), row_bytes);
                if (run_start < 0) run_start = line;
            } else if (run_start >= 0) {
                rects_.push_back(SDL_Rect{0, run_start, copy_width_, line - run_start});
                run_start = -1;
            }
        }
        std::fill(screen_.line_marked.begin(), screen_.line_marked.end(), std::uint8_t{0});
        screen_.any_line_marked = false;
    }

    void present() {
        if (rects_.empty()) return;
        if (staging_ != nullptr) {
            for (SDL_Rect rect : rects_) {
                SDL_Rect target = rect;
                SDL_BlitSurface(staging_, &rect, surface_, &target);
            }
        }
        if (presenting.load(std::memory_order_relaxed)) {
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
        ++presents_;
        if (keeping_contents.load(std::memory_order_relaxed)) keep_contents();
    }

    void keep_contents() {
        WindowContents contents;
        contents.width = surface_->w;
        contents.height = surface_->h;
        contents.presents = presents_;
        contents.pixels.resize(static_cast<std::size_t>(surface_->w) * static_cast<std::size_t>(surface_->h));
        SDL_ConvertPixels(surface_->w, surface_->h, surface_->format->format, surface_->pixels, surface_->pitch,
                          SDL_PIXELFORMAT_RGB888, contents.pixels.data(), surface_->w * 4);
        for (std::uint32_t& pixel : contents.pixels) pixel &= 0x00FFFFFF;
        std::lock_guard guard(contents_mutex);
        kept_contents = std::move(contents);
    }

    Screen& screen_;
    SDL_Window* window_;
    SDL_Surface* surface_;
    SDL_Surface* staging_ = nullptr;
    int copy_width_ = 0;
    int copy_height_ = 0;
    std::uint64_t presents_ = 0;
    std::vector<KeyInput> inputs_;
    std::vector<SDL_Rect> rects_;
};

void note_cycle(Screen& screen) {
    {
        std::lock_guard guard(screen.cycle_mutex);
        ++screen.cycles_completed;
    }
    screen.cycle_changed.notify_all();
}

void run_window_thread(Screen& screen, std::string title, std::promise<WindowStart> started) {
    WindowStart start;
    // Ctrl+C in the terminal must end the program as usual, not type a key into it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a runtime directory no Wayland display can be reached, and probing for one only
    // makes the Wayland library print its own complaint before ours; X is then the one choice.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        start.failure = sdl_failure("no video");
        started.set_value(start);
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // Without a display SDL may settle on a driver nobody sees; a window there is no window.
    if (driver != nullptr && is_invisible_driver(driver) && !driver_was_asked_for(driver)) {
        start.failure = std::string("no display to open a window on (SDL found only its invisible \"") + driver + "\" driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        started.set_value(start);
        return;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(screen.image->width), static_cast<int>(screen.image->height), SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        start.failure = sdl_failure(window == nullptr ? "no window" : "no window surface");
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        started.set_value(start);
        return;
    }
    {
        Window served(screen, window, surface);
        if (!served.usable()) {
            start.failure = sdl_failure("no staging surface");
        } else {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(window);
            SDL_DisplayMode mode;
            if (SDL_GetWindowDisplayMode(window, &mode) == 0) start.refresh_rate = mode.refresh_rate;
            start.driver_name = driver != nullptr ? driver : "";
            start.opened = true;
        }
        const bool opened = start.opened;
        started.set_value(start);

        auto next_cycle = std::chrono::steady_clock::now();
        while (opened) {
            next_cycle += WINDOW_PERIOD;
            const bool keep_running = served.cycle();
            note_cycle(screen);
            if (!keep_running) break;
            std::unique_lock guard(screen.cycle_mutex);
            screen.cycle_changed.wait_until(guard, next_cycle, [&] { return screen.wake_requested; });
            screen.wake_requested = false;
            // A window system that stalls must not make the thread race to catch up afterwards.
            next_cycle = std::max(next_cycle, std::chrono::steady_clock::now() - WINDOW_PERIOD);
        }
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    {
        std::lock_guard guard(screen.cycle_mutex);
        screen.thread_finished = true;
    }
    screen.cycle_changed.notify_all();
}

void mark_lines(Screen& screen, int first, int last) {
    const int height = static_cast<int>(screen.image->height);
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    if (first > last) return;
    std::fill(screen.line_marked.begin() + first, screen.line_marked.begin() + last + 1, std::uint8_t{1});
    screen.any_line_marked = true;
}

PlatformHooks current_hooks() {
    std::lock_guard guard(hooks_mutex);
    return hooks;
}

}  // namespace

// ---- Opening and closing -----------------------------------------------------------------

bool open_screen(int width, int height, int depth) {
    last_failure_reason.clear();
    if (current_screen.load() != nullptr) {
        last_failure_reason = "a screen is open already";
        return false;
    }
    if (width <= 0 || height <= 0) {
        last_failure_reason = "the window size must be positive";
        return false;
    }
    if (depth != 32) {
        last_failure_reason = "only 32-bit screens are served";
        return false;
    }
    auto* screen = new Screen;
    screen->image = allocate_image(width, height);
    if (screen->image == nullptr) {
        delete screen;
        last_failure_reason = "not enough memory for the screen";
        return false;
    }
    for (int row = 0; row < height; ++row) std::fill_n(image_row(screen->image, row), width, SCREEN_START_PIXEL);
    screen->line_marked.assign(static_cast<std::size_t>(height), 1);
    screen->any_line_marked = true;
    keyboard_reset();

    std::promise<WindowStart> started;
    std::future<WindowStart> start_result = started.get_future();
    std::string title = program_title();
    screen->window_thread = std::thread(run_window_thread, std::ref(*screen), std::move(title), std::move(started));
    const WindowStart start = start_result.get();
    if (!start.opened) {
        screen->window_thread.join();
        destroy_image(screen->image);
        delete screen;
        last_failure_reason = start.failure;
        return false;
    }
    screen->info.width = width;
    screen->info.height = height;
    screen->info.depth_bits = 32;
    screen->info.bytes_per_pixel = 4;
    screen->info.pitch = static_cast<int>(screen->image->pitch);
    screen->info.refresh_rate = start.refresh_rate;
    screen->info.driver_name = start.driver_name;
    current_screen.store(screen);

    if (const PlatformHooks active = current_hooks(); active.after_open) active.after_open();
    return true;
}

std::string screen_failure_reason() { return last_failure_reason; }

ScreenInfo screen_info() {
    Screen* screen = current_screen.load();
    return screen != nullptr ? screen->info : ScreenInfo{};
}

void close_screen() {
    Screen* screen = current_screen.load();
    if (screen == nullptr) return;
    if (screen->lock.held_by_this_thread()) screen->lock.unlock();
    // The stop is asked for under the lock, so the window thread's last cycle, the one that
    // sees it, also copies every line marked before.
    screen->lock.lock();
    screen->stop_requested = true;
    screen->lock.unlock();
    {
        std::lock_guard guard(screen->cycle_mutex);
        screen->wake_requested = true;
    }
    screen->cycle_changed.notify_all();
    screen->window_thread.join();

    current_screen.store(nullptr);
    destroy_image(screen->image);
    delete screen;
}

// ---- Locking and marking -----------------------------------------------------------------

void lock_screen() {
    Screen* screen = current_screen.load();
    if (screen == nullptr || screen->lock.held_by_this_thread()) return;
    screen->lock.lock();
}

void unlock_screen(int first_line, int last_line) {
    Screen* screen = current_screen.load();
    if (screen == nullptr) return;
    if (first_line == -1) first_line = 0;
    if (last_line == -1) last_line = static_cast<int>(screen->image->height) - 1;
    const bool held = screen->lock.held_by_this_thread();
    if (!held) screen->lock.lock();
    mark_lines(*screen, first_line, last_line);
    screen->lock.unlock();
    if (held && hooks_set.load(std::memory_order_acquire)) {
        if (const PlatformHooks active = current_hooks(); active.after_unlock) active.after_unlock(*screen->image);
    }
}

ScreenLockScope::ScreenLockScope() {
    Screen* screen = current_screen.load();
    if (screen == nullptr) return;
    open_ = true;
    if (!screen->lock.held_by_this_thread()) {
        screen->lock.lock();
        took_lock_ = true;
    }
}

ScreenLockScope::~ScreenLockScope() {
    if (took_lock_) current_screen.load()->lock.unlock();
}

Image* locked_screen_image() {
    Screen* screen = current_screen.load();
    return screen != nullptr ? screen->image : nullptr;
}

void mark_locked_screen_lines(int first, int last) {
    if (Screen* screen = current_screen.load(); screen != nullptr) mark_lines(*screen, first, last);
}

DrawTarget::DrawTarget(Image* target) {
    if (target != nullptr) {
        if (is_valid_image(target)) image_ = target;
        return;
    }
    screen_lock_.emplace();
    if (screen_lock_->screen_open()) {
        image_ = locked_screen_image();
    } else {
        screen_lock_.reset();
    }
}

void DrawTarget::mark_lines(int first, int last) {
    if (screen_lock_) mark_locked_screen_lines(first, last);
}

// ---- Hooks for tests and benchmarks ------------------------------------------------------

void set_platform_hooks(PlatformHooks new_hooks) {
    std::lock_guard guard(hooks_mutex);
    hooks_set.store(new_hooks.after_open || new_hooks.after_unlock || new_hooks.end_process, std::memory_order_release);
    hooks = std::move(new_hooks);
}

bool wait_for_window_cycles(int cycles) {
    Screen* screen = current_screen.load();
    if (screen == nullptr) return false;
    std::unique_lock guard(screen->cycle_mutex);
    const std::uint64_t target = screen->cycles_completed + static_cast<std::uint64_t>(std::max(cycles, 0));
    screen->cycle_changed.wait(guard, [&] { return screen->cycles_completed >= target || screen->thread_finished; });
    return screen->cycles_completed >= target;
}

void keep_window_contents(bool on) { keeping_contents.store(on); }

WindowContents window_contents() {
    std::lock_guard guard(contents_mutex);
    return kept_contents;
}

void set_presenting(bool on) { presenting.store(on); }

PlatformHooks platform_hooks() { return current_hooks(); }
