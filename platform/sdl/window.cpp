// The window side on SDL, X's on Linux: a thread of its own makes every SDL call, from starting
// SDL's video to closing the window.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drawing/stored_rows.h"
#include "platform/keys/key_state.h"
#include "platform/keys/key_table.h"
#include "platform/linux/desktop_scale.h"
#include "platform/linux/window_sides.h"
#include "platform/screen/window.h"
#include "platform/screen/window_cycle.h"
#include "platform/screen/window_pixels.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x_desktop.h"
#include "platform/sdl/x_window.h"

namespace {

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

// The window's events, gathered outside the screen lock: those of the keyboard are added to
// `inputs`, `repaint` is set when the window system lost what the window showed, and `resized`
// when the window's size changed.
void gather_events(std::vector<KeyInput>& inputs, bool& repaint, bool& resized) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            inputs.push_back(key_input_from(event.key));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                inputs.push_back({KeyInput::Kind::release_all});
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // The close button does not end the program; it types a key the program may read.
                inputs.push_back({KeyInput::Kind::close_button});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                // Another window was over this one, or it was hidden: X keeps nothing of it.
                repaint = true;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                resized = true;
                break;
            default:
                break;
            }
            break;
        default:
            // SDL_QUIT follows the close of the last window and is answered above; the others
            // do not concern the screen.
            break;
        }
    }
}

// SDL's video, started and stopped once for the window thread's whole life.
class SdlVideo {
public:
    SdlVideo() {
        // Ctrl+C in the terminal must end the program as usual, not type a key into it.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's class (WM_CLASS on X, the app id on SDL's Wayland) is the desktop entry's
        // id, so that docks and task switchers group the window with its entry. SDL 2.26 reads
        // these from the environment alone; the user's own, when set, win.
        setenv("SDL_VIDEO_X11_WMCLASS", LIGHTDEMO_APP_ID, 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", LIGHTDEMO_APP_ID, 0);
        // X unless SDL_VIDEODRIVER names another driver: Wayland has a side of its own.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started_) choose_framebuffer();
    }
    ~SdlVideo() {
        if (!started_) return;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    bool started() const { return started_; }

private:
    // By default SDL 2.26 puts an OpenGL texture behind the window surface on X11: it makes the
    // window again as an OpenGL window (the first one, already mapped with the title, is
    // destroyed) and, without a GPU (Xvfb, virtual machines, remote X), loads Mesa's software
    // rasteriser. The release demo under Xvfb, 1.5 s after start-up:
    //     OpenGL texture:           117 MB resident, 34 threads, libGL, libGLX_mesa,
    //                               swrast_dri and libLLVM-15 mapped;
    //     X11's own framebuffer:    24.5 MB resident, no OpenGL library, and no threads but
    //                               the program's, the window's and the band threads;
    // and presenting a whole frame took the window thread about 1 ms instead of 7 ms. X11's own
    // framebuffer is a shared-memory XImage (MIT-SHM), or a plain XImage where the server is
    // remote. SDL reads the hint when the first window surface is made, so it can wait until the
    // driver is known. Wayland has no framebuffer of its own in SDL 2.26 (its surfaces always
    // go through a texture), and the other drivers keep SDL's default as well. The user's
    // SDL_FRAMEBUFFER_ACCELERATION, when set, decides instead.
    static void choose_framebuffer() {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }

    bool started_ = false;
};

struct WindowRelease {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceRelease {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedWindow = std::unique_ptr<SDL_Window, WindowRelease>;
using OwnedSurface = std::unique_ptr<SDL_Surface, SurfaceRelease>;

// The display's work area, where the window goes with its frame; false when SDL cannot say.
bool work_area_of(SDL_Window* window, SDL_Rect& area) {
    return SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &area) == 0;
}

// Window pixels across and down for each of a width × height screen's: what the desktop's scale
// asks for (GDK_SCALE, or Xft.dpi in the X server's `resources`) and the display's work area
// holds with the window's frame.
int scale_for(SDL_Window* window, const std::string& resources, int width, int height, const WindowFrame& frame) {
    const int asked = desktop_scale_asked(std::getenv("GDK_SCALE"), resources.c_str());
    SDL_Rect area;
    if (asked == 1 || !work_area_of(window, area)) return 1;
    return window_scale(asked, width, height, frame, area.w, area.h);
}

// Moves the window of `size` so that it and its frame are centred on (centre_x, centre_y), or as
// near as keeps them inside the work area.
void place_window(SDL_Window* window, SDL_Point size, const WindowFrame& frame, int centre_x, int centre_y) {
    SDL_Rect area;
    if (!work_area_of(window, area)) return;
    const int outer_x = place_in_area(centre_x, size.x + frame.left + frame.right, area.x, area.w);
    const int outer_y = place_in_area(centre_y, size.y + frame.top + frame.bottom, area.y, area.h);
    // SDL 2 places the window's frame on X where its own idea of the frame says, and it learns
    // the frame only from the events of the mapped window: handing it back what it knows puts
    // the frame where it is asked for, whether SDL knows it yet or not.
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    SDL_SetWindowPosition(window, outer_x + left, outer_y + top);
}

bool is_screen_format(Uint32 format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The open window and what each cycle does with it.
class ServedWindow {
public:
    // `scale` window pixels across and down show each screen pixel; `desktop`, where there is
    // one, says when the desktop's scale or the room for the window changed.
    ServedWindow(Screen& screen, OwnedWindow window, SDL_Surface* surface, int scale, std::unique_ptr<XDesktop> desktop)
        : screen_(screen),
          window_(std::move(window)),
          scale_(scale),
          desktop_(std::move(desktop)),
          cycle_(screen, CycleSteps{[this] { serve_events(); }, [this](std::vector<KeyInput>& keys) { take_keys(keys); },
                                    [this](int first, int end) { copy_lines(first, end); }, [this] { show_copied_lines(); },
                                    [this] { return shown_pixels(); }},
                 WINDOW_PERIOD) {
        take_surface(surface);
    }
    ServedWindow(const ServedWindow&) = delete;
    ServedWindow& operator=(const ServedWindow&) = delete;

    bool usable() const { return surface_ != nullptr && (is_screen_format(surface_->format->format) || staging_ != nullptr); }
    SDL_Window* window() const { return window_.get(); }

    void serve_until_stopped() { cycle_.serve_until_stopped(); }

private:
    // Takes in the window's events and answers a lost picture at once. The window surface holds
    // every line copied so far, and lines are copied only under the lock, where the program's
    // frames are whole, so a repaint shows the last frame the program finished.
    void serve_events() {
        bool repaint = false;
        bool resized = false;
        gather_events(inputs_, repaint, resized);
        if (desktop_ != nullptr && desktop_->changed()) follow_desktop();
        if (resized) {
            // SDL frees the surface of the old size as it gives the new one.
            const std::vector<std::uint32_t> held = held_frame();
            show_again_on(SDL_GetWindowSurface(window_.get()), held);
        }
        if (repaint) cycle_.present([this] { SDL_UpdateWindowSurface(window_.get()); });
    }

    // The window surface, with the staging surface that a window of another format needs, and
    // the screen lines it holds at the scale.
    void take_surface(SDL_Surface* surface) {
        surface_ = surface;
        staging_.reset();
        copy_width_ = 0;
        copy_height_ = 0;
        if (surface_ == nullptr) return;
        if (!is_screen_format(surface_->format->format)) {
            // A window in another format gets the lines through a staging surface that SDL
            // converts from, outside the lock.
            staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888));
            // SDL blends a surface with alpha by default; screen pixels may carry any alpha (a
            // 32-bit ow.bmp keeps its own), and the window shows their colour, never their alpha.
            if (staging_ == nullptr) return;
            SDL_SetSurfaceBlendMode(staging_.get(), SDL_BLENDMODE_NONE);
        }
        copy_width_ = std::min<int>(surface_->w / scale_, static_cast<int>(screen_.image->width));
        copy_height_ = std::min<int>(surface_->h / scale_, static_cast<int>(screen_.image->height));
    }

    // The screen's last frame as the window holds it, a screen pixel for each square, black where
    // the window holds none.
    std::vector<std::uint32_t> held_frame() const {
        const auto width = static_cast<std::size_t>(screen_.image->width);
        std::vector<std::uint32_t> frame(width * screen_.image->height, 0);
        const SDL_Surface* from = staging_ != nullptr ? staging_.get() : surface_;
        if (from == nullptr) return frame;
        for (int line = 0; line < copy_height_; ++line) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(from->pixels) +
                                                                      static_cast<std::size_t>(line) * scale_ * from->pitch);
            for (int x = 0; x < copy_width_; ++x) frame[line * width + x] = row[static_cast<std::ptrdiff_t>(x) * scale_];
        }
        return frame;
    }

    // The window's picture again, on `surface` (SDL's new one, or null when it has none), from
    // the `frame` the window held (held_frame), so that the program need not draw.
    void show_again_on(SDL_Surface* surface, const std::vector<std::uint32_t>& frame) {
        take_surface(surface);
        rects_.clear();
        if (!usable()) return;
        SDL_Surface* into = staging_ != nullptr ? staging_.get() : surface_;
        SDL_FillRect(into, nullptr, 0);
        const auto pitch = static_cast<std::size_t>(into->pitch);
        for (int line = 0; line < copy_height_; ++line) {
            write_scaled_line(frame.data() + static_cast<std::size_t>(line) * screen_.image->width, copy_width_, scale_,
                              static_cast<std::uint8_t*>(into->pixels) + static_cast<std::size_t>(line) * scale_ * pitch, pitch);
        }
        if (staging_ != nullptr) SDL_BlitSurface(staging_.get(), nullptr, surface_, nullptr);
        cycle_.present([this] { SDL_UpdateWindowSurface(window_.get()); });
    }

    // After the desktop's scale, its work area or the window's frame changed: the window at the
    // scale they now give, its centre kept where the work area allows, showing the same frame.
    void follow_desktop() {
        const int width = static_cast<int>(screen_.image->width);
        const int height = static_cast<int>(screen_.image->height);
        const WindowFrame frame = desktop_->frame(false);
        const int scale = scale_for(window_.get(), desktop_->resources(), width, height, frame);
        if (scale == scale_) return;
        const std::vector<std::uint32_t> held = held_frame();
        SDL_Point at;
        SDL_Point size;
        SDL_GetWindowPosition(window_.get(), &at.x, &at.y);
        SDL_GetWindowSize(window_.get(), &size.x, &size.y);
        const int centre_x = at.x - frame.left + (size.x + frame.left + frame.right) / 2;
        const int centre_y = at.y - frame.top + (size.y + frame.top + frame.bottom) / 2;
        scale_ = scale;
        SDL_SetWindowSize(window_.get(), width * scale, height * scale);
        place_window(window_.get(), {width * scale, height * scale}, frame, centre_x, centre_y);
        show_again_on(SDL_GetWindowSurface(window_.get()), held);
    }

    void take_keys(std::vector<KeyInput>& keys) {
        keys.insert(keys.end(), inputs_.begin(), inputs_.end());
        inputs_.clear();
    }

    // Each screen line becomes scale_ window rows, each pixel repeated scale_ times across.
    void copy_lines(int first, int end) {
        if (first >= copy_height_ || !usable()) return;
        end = std::min(end, copy_height_);
        SDL_Surface* into = staging_ != nullptr ? staging_.get() : surface_;
        const auto pitch = static_cast<std::size_t>(into->pitch);
        for (int line = first; line < end; ++line) {
            auto* row = static_cast<std::uint8_t*>(into->pixels) + static_cast<std::size_t>(line) * static_cast<std::size_t>(scale_) * pitch;
            write_scaled_line(stored_row(*screen_.image, line), copy_width_, scale_, row, pitch);
        }
        rects_.push_back(SDL_Rect{0, first * scale_, copy_width_ * scale_, (end - first) * scale_});
    }

    // Shows the lines copied in this cycle.
    void show_copied_lines() {
        if (!usable()) return;
        if (staging_ != nullptr) {
            for (SDL_Rect rect : rects_) {
                SDL_Rect target = rect;
                SDL_BlitSurface(staging_.get(), &rect, surface_, &target);
            }
        }
        if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_.get(), rects_.data(), static_cast<int>(rects_.size()));
        rects_.clear();
    }

    // The window's surface as it is, or, in another format, converted back to the screen's.
    WindowPixels shown_pixels() {
        if (!usable()) return {};
        const auto width = static_cast<std::size_t>(surface_->w);
        if (is_screen_format(surface_->format->format)) {
            return {WindowPixels::Layout::xrgb_words, surface_->w, surface_->h, surface_->pixels,
                    static_cast<std::size_t>(surface_->pitch)};
        }
        converted_.resize(width * static_cast<std::size_t>(surface_->h));
        SDL_ConvertPixels(surface_->w, surface_->h, surface_->format->format, surface_->pixels, surface_->pitch,
                          SDL_PIXELFORMAT_RGB888, converted_.data(), surface_->w * 4);
        return {WindowPixels::Layout::xrgb_words, surface_->w, surface_->h, converted_.data(), width * 4};
    }

    Screen& screen_;
    OwnedWindow window_;
    SDL_Surface* surface_ = nullptr;  // the window's own, released with it or when SDL makes another
    int scale_ = 1;
    std::unique_ptr<XDesktop> desktop_;
    OwnedSurface staging_;
    int copy_width_ = 0;
    int copy_height_ = 0;
    std::vector<KeyInput> inputs_;  // taken in, waiting for the lock
    std::vector<SDL_Rect> rects_;   // copied in this cycle, not yet shown
    std::vector<std::uint32_t> converted_;  // the window's pixels for a copy, in another format
    WindowCycle cycle_;
};

// The program's icon on the window, from the pixels the build drew: on X at every size, elsewhere
// the one SDL takes, of 64 pixels.
void set_window_icon(SDL_Window* window) {
    if (set_x_window_icons(window)) return;
    const std::uint32_t* pixels = WINDOW_ICON_PIXELS;
    for (int i = 0; i < WINDOW_ICON_COUNT; ++i) {
        const int side = WINDOW_ICON_SIZES[i];
        if (side == 64 || i == WINDOW_ICON_COUNT - 1) {
            // SDL reads the pixels without writing them.
            const OwnedSurface icon(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), side, side, 32, side * 4,
                                                                       SDL_PIXELFORMAT_ARGB8888));
            if (icon != nullptr) SDL_SetWindowIcon(window, icon.get());
            return;
        }
        pixels += static_cast<std::ptrdiff_t>(side) * side;
    }
}

// Opens the window on SDL's started video; `served` holds it when the answer says opened.
WindowStart open_window(Screen& screen, const std::string& title, std::optional<ServedWindow>& served) {
    WindowStart start;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Without a display SDL may settle on a driver nobody sees; a window there is no window.
    if (driver != nullptr && is_invisible_driver(driver) && !driver_was_asked_for(driver)) {
        start.failure = std::string("no display to open a window on (SDL found only its invisible \"") + driver + "\" driver)";
        return start;
    }
    const int width = static_cast<int>(screen.image->width);
    const int height = static_cast<int>(screen.image->height);
    // Hidden until it has its size, so that it is mapped once, at the desktop's scale.
    OwnedWindow window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN));
    if (window == nullptr) {
        start.failure = sdl_failure("no window");
        return start;
    }
    std::unique_ptr<XDesktop> desktop = XDesktop::watch(window.get());
    const WindowFrame frame = desktop != nullptr ? desktop->frame(true) : WindowFrame{};
    const int scale = scale_for(window.get(), desktop != nullptr ? desktop->resources() : std::string(), width, height, frame);
    if (scale > 1) SDL_SetWindowSize(window.get(), width * scale, height * scale);
    SDL_Rect area;
    if ((scale > 1 || desktop != nullptr) && work_area_of(window.get(), area)) {
        place_window(window.get(), {width * scale, height * scale}, frame, area.x + area.w / 2, area.y + area.h / 2);
    }
    set_window_icon(window.get());
    SDL_ShowWindow(window.get());
    SDL_Surface* surface = SDL_GetWindowSurface(window.get());
    if (surface == nullptr) {
        start.failure = sdl_failure("no window surface");
        return start;
    }
    served.emplace(screen, std::move(window), surface, scale, std::move(desktop));
    if (!served->usable()) {
        start.failure = sdl_failure("no staging surface");
        served.reset();
        return start;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(served->window());
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(served->window(), &mode) == 0) start.refresh_rate = mode.refresh_rate;
    start.driver_name = driver != nullptr ? driver : "";
    start.opened = true;
    return start;
}

}  // namespace

namespace {

// SDL never opens its own Wayland window here (it would find wayland-0 with no WAYLAND_DISPLAY):
// X, or another driver that SDL_VIDEODRIVER names.
bool probe(const Environment& environment) {
    const char* drivers = environment("SDL_VIDEODRIVER");
    return !is_set(drivers) || !names_sdl_driver(drivers, "wayland") || names_sdl_driver(drivers, "x11");
}

bool run(Screen& screen, const std::string& title, const WindowOpened& opened, std::string& failure) {
    // Where SDL_VIDEODRIVER names SDL's Wayland driver, that is the Wayland side's to answer.
    // The program's thread waits for the window meanwhile, and no other thread reads the
    // environment.
    if (const char* drivers = sdl_drivers_for_x(std::getenv("SDL_VIDEODRIVER"))) setenv("SDL_VIDEODRIVER", drivers, 1);
    SdlVideo video;
    if (!video.started()) {
        failure = sdl_failure("no video");
        return false;
    }
    std::optional<ServedWindow> served;
    const WindowStart start = open_window(screen, title, served);
    if (!start.opened) {
        failure = start.failure;
        return false;
    }
    opened(start);
    served->serve_until_stopped();
    // The window closes here, before SDL's video stops.
    return true;
}

}  // namespace

const LinuxWindowSide x11_window_side = {.name = "x11",
                                               .window = nullptr,
                                               .help = "SDL on X, or on another driver SDL_VIDEODRIVER names",
                                               .probe = probe,
                                               .run = run};
