// The window side on Windows: a thread of its own registers the window class, creates the window,
// runs its message loop and presents with GDI, so every message of the window arrives there.
// While Windows runs a modal loop of the window (moving or sizing it, its system menu), that
// loop takes the window's messages, and a timer runs the cycles inside it.

#include "platform/win32/api.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/screen/window.h"
#include "platform/screen/window_cycle.h"
#include "platform/screen/window_pixels.h"
#include "platform/win32/keys.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"lightdemo screen";
// A caption and a close box, and a minimize box; no sizing border and no maximize box, so the
// client area keeps the screen's size.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR MODAL_LOOP_TIMER = 1;
constexpr UINT BASE_DPI = 96;
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

unsigned layout_scan_code(unsigned virtual_key) { return MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC_EX); }

// The DPI functions of Windows 10 (1607 and later), looked up so that the program still starts
// on a Windows without them, where it runs at 96 DPI as every window did before.
struct DpiFunctions {
    using SetThreadContext = HANDLE(WINAPI*)(HANDLE context);
    using ForWindow = UINT(WINAPI*)(HWND window);
    using AdjustRect = BOOL(WINAPI*)(RECT* rect, DWORD style, BOOL menu, DWORD extended_style, UINT dpi);
    SetThreadContext set_thread_context = nullptr;
    ForWindow for_window = nullptr;
    AdjustRect adjust_rect = nullptr;

    DpiFunctions() {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (user32 == nullptr) return;
        set_thread_context = found<SetThreadContext>(user32, "SetThreadDpiAwarenessContext");
        for_window = found<ForWindow>(user32, "GetDpiForWindow");
        adjust_rect = found<AdjustRect>(user32, "AdjustWindowRectExForDpi");
    }
    // Through void (*)(), which GCC lets stand for any function.
    template <typename Function>
    static Function found(HMODULE module, const char* name) {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
};

const DpiFunctions& dpi_functions() {
    static const DpiFunctions functions;
    return functions;
}

// Per-monitor awareness v2 for the windows this thread makes, as the program's manifest asks for
// the whole process; the tests' programs have no manifest.
void become_dpi_aware() {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (const auto set = dpi_functions().set_thread_context; set != nullptr) set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}

// The window's outer size for a client area of width x height at `dpi`.
SIZE outer_size(int width, int height, UINT dpi) {
    RECT outer{0, 0, width, height};
    if (const auto adjust = dpi_functions().adjust_rect; adjust != nullptr) {
        adjust(&outer, WINDOW_STYLE, FALSE, 0, dpi);
    } else {
        AdjustWindowRectEx(&outer, WINDOW_STYLE, FALSE, 0);
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// The largest whole number of window pixels per screen pixel that the DPI asks for (96 DPI a
// pixel, 192 two, 144 still one: a scale of one and a half would blur) and whose window fits in
// the monitor's work area.
int scale_for(int width, int height, UINT dpi, const RECT& work_area) {
    int scale = std::max(1, static_cast<int>(dpi / BASE_DPI));
    while (scale > 1) {
        const SIZE outer = outer_size(width * scale, height * scale, dpi);
        if (outer.cx <= work_area.right - work_area.left && outer.cy <= work_area.bottom - work_area.top) break;
        --scale;
    }
    return scale;
}

RECT work_area_of(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info) != 0) return info.rcWork;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// "what: the system's message for the last error", on one line.
std::string system_failure(const char* what) {
    const DWORD code = GetLastError();
    char* message = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = std::string(what) + ": ";
    if (code == ERROR_SUCCESS) {
        // Wine without a display refuses windows so.
        text += "the window system gave no reason (is there a desktop to show it on?)";
    } else if (length > 0 && message != nullptr) {
        text.append(message, length);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) text.pop_back();
    } else {
        text += "error " + std::to_string(code);
    }
    if (message != nullptr) LocalFree(message);
    return text;
}

// The open window and what each cycle does with it. Only the window thread touches it.
class ServedWindow {
public:
    explicit ServedWindow(Screen& screen)
        : frame_(screen),
          cycle_(screen, CycleSteps{[this] { serve_messages(); }, [this](std::vector<KeyInput>& keys) { take_keys(keys); },
                                    [this](int first, int end) { copy_lines(first, end); }, [this] { show_copied_lines(); },
                                    [this] { return shown_pixels(); }},
                 WINDOW_PERIOD) {}
    ~ServedWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
        if (registered_) UnregisterClassW(WINDOW_CLASS, GetModuleHandleW(nullptr));
    }
    ServedWindow(const ServedWindow&) = delete;
    ServedWindow& operator=(const ServedWindow&) = delete;

    // Creates and shows the window; the answer says whether it opened, and why not.
    WindowStart open(const std::string& title) {
        WindowStart start;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &ServedWindow::procedure;
        window_class.hInstance = instance;
        window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
        // The program's icon (resource 1), where the program has one.
        window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        window_class.lpszClassName = WINDOW_CLASS;
        if (RegisterClassExW(&window_class) == 0) {
            start.failure = system_failure("no window class");
            return start;
        }
        registered_ = true;

        const std::wstring caption = wide_text(title);
        const SIZE outer = outer_size(frame_.width(), frame_.height(), BASE_DPI);
        window_ = CreateWindowExW(0, WINDOW_CLASS, caption.c_str(), WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy,
                                  nullptr, nullptr, instance, this);
        if (window_ == nullptr) {
            start.failure = system_failure("no window");
            return start;
        }
        // Sized for the DPI of the monitor it opened on, in the middle of that monitor.
        dpi_ = dpi_of_window();
        const RECT work = work_area_of(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
        scale_ = scale_for(frame_.width(), frame_.height(), dpi_, work);
        const SIZE sized = outer_size(frame_.width() * scale_, frame_.height() * scale_, dpi_);
        const int x = std::max<int>(work.left, work.left + (work.right - work.left - sized.cx) / 2);
        const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - sized.cy) / 2);
        SetWindowPos(window_, nullptr, x, y, sized.cx, sized.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        fit_client_area();
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);

        if (HDC dc = GetDC(window_); dc != nullptr) {
            const int rate = GetDeviceCaps(dc, VREFRESH);
            // 0 and 1 stand for the hardware's default, which GDI does not name.
            start.refresh_rate = rate > 1 ? rate : 0;
            ReleaseDC(window_, dc);
        }
        start.driver_name = "windows";
        start.opened = true;
        return start;
    }

    // The thread's own loop, until the last cycle; a modal loop entered while serving the
    // window runs cycles of its own (modal_cycle).
    void serve_until_stopped() { cycle_.serve_until_stopped(); }

private:
    static constexpr std::size_t NO_PRESS = static_cast<std::size_t>(-1);

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* served = reinterpret_cast<ServedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (served == nullptr || served->window_ == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        return served->answer(message, wparam, lparam);
    }

    LRESULT answer(UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt+F4 asks to close, as the close box does; every other system key stays away
            // from the default handling, which would take Alt and F10 for the menu bar the
            // window does not have.
            if (message == WM_SYSKEYDOWN && wparam == VK_F4 && (lparam & (LPARAM{1} << 29)) != 0) break;
            inputs_.push_back(win32_key_input(true, wparam, lparam, layout_scan_code));
            awaiting_character_ = inputs_.size() - 1;
            awaiting_key_ = key_bits(lparam);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            inputs_.push_back(win32_key_input(false, wparam, lparam, layout_scan_code));
            return 0;
        case WM_CHAR:
            take_character(cp437_char_of_win32(wparam), key_bits(lparam));
            return 0;
        case WM_SYSCHAR:
            // Alt+Space opens the window menu, as in every window.
            if (wparam == L' ') break;
            // Alt chords are commands, not text: the key queues as 255 and its scancode.
            return 0;
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            return 0;
        case WM_ACTIVATE:
            release_keys();
            break;
        case WM_ENTERSIZEMOVE:
        case WM_ENTERMENULOOP:
            // The loop takes every key message until it ends, the release of a held key included.
            release_keys();
            if (modal_loops_++ == 0) SetTimer(window_, MODAL_LOOP_TIMER, static_cast<UINT>(WINDOW_PERIOD.count()), nullptr);
            break;
        case WM_EXITSIZEMOVE:
        case WM_EXITMENULOOP:
            if (modal_loops_ > 0 && --modal_loops_ == 0) KillTimer(window_, MODAL_LOOP_TIMER);
            break;
        case WM_TIMER:
            if (wparam != MODAL_LOOP_TIMER) break;
            // A tick queued before the loop ended may come to the thread's own loop: ignored there.
            if (modal_loops_ > 0) modal_cycle();
            return 0;
        case WM_DPICHANGED:
            follow_dpi(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_CLOSE:
            // The close box does not end the program; it types a key the program may read.
            inputs_.push_back({KeyInput::Kind::close_button});
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint();
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window_, message, wparam, lparam);
    }

    void release_keys() {
        inputs_.push_back({KeyInput::Kind::release_all});
        awaiting_character_ = NO_PRESS;
    }

    // The scan code and extended flag of a key message, which its WM_CHAR carries too.
    static unsigned key_bits(LPARAM lparam) { return static_cast<unsigned>(lparam >> 16) & 0x1FF; }

    // The character of a WM_CHAR belongs to the key-down it was translated from, which carries the
    // same key bits: the WM_CHAR may come after that key's key-up, and one that comes from no
    // key-down (typed with Alt and the keypad, or by an input method) is a key of its own.
    void take_character(int character, unsigned key) {
        if (awaiting_character_ != NO_PRESS && key == awaiting_key_) {
            inputs_[awaiting_character_].character = character;
            awaiting_character_ = NO_PRESS;
        } else if (character >= 0) {
            KeyInput typed;
            typed.character = character;
            inputs_.push_back(typed);
        }
    }

    // A cycle in a modal loop, on its timer: the loop takes the window's messages, so waiting for
    // the lock answers only those other threads send, which would otherwise wait with it.
    void modal_cycle() {
        const bool keep_running = cycle_.run_nested([] {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        });
        // The screen closes: the loop is ended, so that the thread's own loop sees the stop.
        // WM_CANCELMODE ends a menu, and Windows' move loop with the capture; Wine's move loop
        // ends only on a release, Enter, Escape or WM_QUIT. The thread ends soon after, so the
        // quit message asks nothing more of it.
        if (!keep_running) {
            SendMessageW(window_, WM_CANCELMODE, 0, 0);
            PostQuitMessage(0);
        }
    }

    // The window moved to a monitor of another DPI, or that monitor's DPI changed: the scale of
    // the new DPI, at the place Windows suggests, kept inside that monitor's work area.
    void follow_dpi(UINT dpi, const RECT& suggested) {
        dpi_ = dpi != 0 ? dpi : BASE_DPI;
        const RECT work = work_area_of(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
        scale_ = scale_for(frame_.width(), frame_.height(), dpi_, work);
        const SIZE outer = outer_size(frame_.width() * scale_, frame_.height() * scale_, dpi_);
        const int x = std::clamp<int>(suggested.left, work.left, std::max<int>(work.left, work.right - outer.cx));
        const int y = std::clamp<int>(suggested.top, work.top, std::max<int>(work.top, work.bottom - outer.cy));
        SetWindowPos(window_, nullptr, x, y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        fit_client_area();
        InvalidateRect(window_, nullptr, FALSE);
    }

    UINT dpi_of_window() const {
        const auto for_window = dpi_functions().for_window;
        const UINT dpi = for_window != nullptr ? for_window(window_) : 0;
        return dpi != 0 ? dpi : BASE_DPI;
    }

    // A window system may give the caption more room than asked for; the client area must still
    // be the screen's size times the scale exactly.
    void fit_client_area() {
        RECT client{};
        RECT outer{};
        if (GetClientRect(window_, &client) == 0 || GetWindowRect(window_, &outer) == 0) return;
        const int missing_width = frame_.width() * scale_ - (client.right - client.left);
        const int missing_height = frame_.height() * scale_ - (client.bottom - client.top);
        if (missing_width == 0 && missing_height == 0) return;
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + missing_width, outer.bottom - outer.top + missing_height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void serve_messages() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void take_keys(std::vector<KeyInput>& keys) {
        keys.insert(keys.end(), inputs_.begin(), inputs_.end());
        inputs_.clear();
        // The presses it joined characters to have gone to the cycle.
        awaiting_character_ = NO_PRESS;
    }

    void copy_lines(int first, int end) {
        frame_.copy_lines(first, end);
        runs_.emplace_back(first, end);
    }

    // Lines first..end − 1 of the frame onto the window, each pixel a square of scale_ x scale_
    // window pixels: repeated here rather than stretched by GDI, whose stretching is the
    // device's to choose.
    void show_lines(HDC dc, int first, int end) {
        const int lines = end - first;
        if (lines <= 0) return;
        const int scale = scale_;
        const int shown_width = frame_.width() * scale;
        const std::uint32_t* rows = frame_.line(first);
        if (scale > 1) {
            const auto shown_row = static_cast<std::size_t>(shown_width);
            scaled_.resize(shown_row * static_cast<std::size_t>(lines) * static_cast<std::size_t>(scale));
            for (int line = 0; line < lines; ++line) {
                write_scaled_line(frame_.line(first + line), frame_.width(), scale,
                                  scaled_.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(scale) * shown_row, shown_row * 4);
            }
            rows = scaled_.data();
        }
        // A top-down 32-bit DIB: its bytes blue, green, red and one not shown are the frame's words.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = shown_width;
        info.bmiHeader.biHeight = -lines * scale;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, first * scale, static_cast<DWORD>(shown_width), static_cast<DWORD>(lines * scale), 0, 0, 0,
                          static_cast<UINT>(lines * scale), rows, &info, DIB_RGB_COLORS);
    }

    // Shows the lines copied in this cycle.
    void show_copied_lines() {
        if (HDC dc = GetDC(window_); dc != nullptr) {
            for (const auto& [first, end] : runs_) show_lines(dc, first, end);
            ReleaseDC(window_, dc);
            GdiFlush();
        }
        runs_.clear();
    }

    // The window lost what it showed: the frame holds every line copied so far, and lines are
    // copied only under the lock, where the program's frames are whole, so this shows the last
    // frame the program finished, also while it waits for a key. The paint is always ended, so
    // that the window counts as painted even while presenting is switched off.
    void paint() {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window_, &paint);
        if (dc != nullptr) {
            cycle_.present([&] {
                const int first = std::clamp<int>(paint.rcPaint.top / scale_, 0, frame_.height());
                const int end = std::clamp<int>((paint.rcPaint.bottom + scale_ - 1) / scale_, 0, frame_.height());
                show_lines(dc, first, end);
                GdiFlush();
            });
        }
        EndPaint(window_, &paint);
    }

    WindowPixels shown_pixels() const {
        return frame_.as_shown();
    }

    ScreenCopy frame_;                   // every line copied so far, 0xAARRGGBB
    std::vector<std::uint32_t> scaled_;  // lines of it at the window's scale, while shown
    HWND window_ = nullptr;
    bool registered_ = false;
    UINT dpi_ = BASE_DPI;
    int scale_ = 1;  // window pixels per screen pixel, across and down
    std::vector<KeyInput> inputs_;  // taken in, waiting for the lock
    std::size_t awaiting_character_ = NO_PRESS;  // the press in inputs_ whose WM_CHAR may follow
    unsigned awaiting_key_ = 0;                  // its key bits
    std::vector<std::pair<int, int>> runs_;  // lines copied in this cycle, not yet shown
    int modal_loops_ = 0;  // modal loops of the window running, one inside another
    WindowCycle cycle_;
};

}  // namespace

void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    become_dpi_aware();
    ServedWindow served(screen);
    const WindowStart start = served.open(title);
    opened(start);
    if (!start.opened) return;
    // Sleep's default granularity is 15.6 ms; the cycle needs 10.
    timeBeginPeriod(1);
    served.serve_until_stopped();
    timeEndPeriod(1);
    // The window is destroyed here, on the thread that made it.
}

// The window thread serves the window; the program's thread has nothing to do for it.
bool window_side_has_thread() { return true; }
void serve_window_side_before_lock(Screen&) {}
void finish_window_side(Screen&) {}
