// The window side on Windows: a thread of its own registers the window class, creates the window,
// runs its message loop and presents with GDI, so every message of the window arrives there.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_feed.h"
#include "platform/win32/win32_keys.h"
#include "platform/window.h"
#include "platform/window_cycle.h"

namespace {

constexpr auto WINDOW_PERIOD = std::chrono::milliseconds(10);
constexpr wchar_t WINDOW_CLASS[] = L"lightdemo screen";
// A caption and a close box, and a minimize box; no sizing border and no maximize box, so the
// client area keeps the screen's size.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

WindowThread window_thread;

unsigned layout_scan_code(unsigned virtual_key) { return MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC_EX); }

std::wstring wide_text(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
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
        : screen_(screen),
          width_(static_cast<int>(screen.image->width)),
          height_(static_cast<int>(screen.image->height)),
          frame_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}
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
        window_class.lpszClassName = WINDOW_CLASS;
        if (RegisterClassExW(&window_class) == 0) {
            start.failure = system_failure("no window class");
            return start;
        }
        registered_ = true;

        RECT outer{0, 0, width_, height_};
        AdjustWindowRectEx(&outer, WINDOW_STYLE, FALSE, 0);
        const int outer_width = outer.right - outer.left;
        const int outer_height = outer.bottom - outer.top;
        const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2);
        const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2);
        window_ = CreateWindowExW(0, WINDOW_CLASS, wide_text(title).c_str(), WINDOW_STYLE, x, y, outer_width, outer_height,
                                  nullptr, nullptr, instance, this);
        if (window_ == nullptr) {
            start.failure = system_failure("no window");
            return start;
        }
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

    // One cycle: take in messages, copy the marked lines under the lock, present outside it.
    // Returns false once the screen is being closed.
    bool cycle() {
        serve_messages();
        const bool keep_running = run_locked_part_of_cycle(
            screen_, WINDOW_PERIOD, [this] { serve_messages(); }, [this] { copy_marked_lines(); }, inputs_);
        // The presses it joined characters to have gone to the keyboard.
        awaiting_character_ = NO_PRESS;
        present();
        return keep_running;
    }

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
            // from the default handling, which would open the window menu and stop the cycles
            // while it is open.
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
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            // Alt chords are commands, not text: the key queues as 255 and its scancode.
            return 0;
        case WM_ACTIVATE:
            inputs_.push_back({KeyInput::Kind::release_all});
            awaiting_character_ = NO_PRESS;
            break;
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

    // A window system may give the caption more room than asked for; the client area must still
    // be the screen's size exactly.
    void fit_client_area() {
        RECT client{};
        RECT outer{};
        if (GetClientRect(window_, &client) == 0 || GetWindowRect(window_, &outer) == 0) return;
        const int missing_width = width_ - (client.right - client.left);
        const int missing_height = height_ - (client.bottom - client.top);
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

    void copy_marked_lines() {
        const auto width = static_cast<std::size_t>(width_);
        take_marked_lines(screen_, height_, [&](int first, int end) {
            for (int line = first; line < end; ++line) {
                std::memcpy(frame_.data() + static_cast<std::size_t>(line) * width, image_row(screen_.image.get(), line), width * 4);
            }
            runs_.emplace_back(first, end);
        });
    }

    // Lines first..end − 1 of the frame onto the window.
    void show_lines(HDC dc, int first, int end) {
        const int lines = end - first;
        if (lines <= 0) return;
        // A top-down 32-bit DIB: its bytes blue, green, red and one not shown are the frame's words.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -lines;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, first, static_cast<DWORD>(width_), static_cast<DWORD>(lines), 0, 0, 0, static_cast<UINT>(lines),
                          frame_.data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(width_), &info, DIB_RGB_COLORS);
    }

    // Shows the lines copied in this cycle.
    void present() {
        if (runs_.empty()) return;
        present_window(
            screen_,
            [this] {
                if (HDC dc = GetDC(window_); dc != nullptr) {
                    for (const auto& [first, end] : runs_) show_lines(dc, first, end);
                    ReleaseDC(window_, dc);
                    GdiFlush();
                }
            },
            [this] { return shown_pixels(); });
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
            present_window(
                screen_,
                [&] {
                    show_lines(dc, std::clamp<int>(paint.rcPaint.top, 0, height_), std::clamp<int>(paint.rcPaint.bottom, 0, height_));
                    GdiFlush();
                },
                [this] { return shown_pixels(); });
        }
        EndPaint(window_, &paint);
    }

    WindowPixels shown_pixels() const {
        return {WindowPixels::Layout::xrgb_words, width_, height_, frame_.data(), static_cast<std::size_t>(width_) * 4};
    }

    Screen& screen_;
    int width_;
    int height_;
    std::vector<std::uint32_t> frame_;  // every line copied so far, 0xAARRGGBB
    HWND window_ = nullptr;
    bool registered_ = false;
    std::vector<KeyInput> inputs_;  // taken in, waiting for the lock
    std::size_t awaiting_character_ = NO_PRESS;  // the press in inputs_ whose WM_CHAR may follow
    unsigned awaiting_key_ = 0;                  // its key bits
    std::vector<std::pair<int, int>> runs_;  // lines copied in this cycle, not yet shown
};

void run_window_side(Screen& screen, const std::string& title, const WindowThread::Opened& opened) {
    ServedWindow served(screen);
    const WindowStart start = served.open(title);
    opened(start);
    if (!start.opened) return;
    // Sleep's default granularity is 15.6 ms; the cycle needs 10.
    timeBeginPeriod(1);
    serve_window_cycles(screen, WINDOW_PERIOD, [&] { return served.cycle(); });
    timeEndPeriod(1);
    // The window is destroyed here, on the thread that made it.
}

}  // namespace

WindowStart start_window(Screen& screen, const std::string& title) {
    return window_thread.start(screen, [&screen, title](const WindowThread::Opened& opened) { run_window_side(screen, title, opened); });
}

void finish_window(Screen&) { window_thread.join(); }
