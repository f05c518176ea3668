// The Win32 window side in this process: its window, the keys its messages give, the close box
// and activation, and the pixels it shows.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// This process's one visible top-level window; other test programs may have theirs on the same
// display at the same time.
HWND own_window() {
    struct Search {
        HWND found = nullptr;
        int count = 0;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) != 0) {
                auto* found = reinterpret_cast<Search*>(data);
                found->found = window;
                ++found->count;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count == 1 ? search.found : nullptr;
}

std::string text_of(const Text& text) { return std::string(text.bytes()); }

// Pixels that differ between two pictures of one size; all of them when the sizes differ.
std::size_t differences(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected) {
    if (shown.size() != expected.size()) return std::max(shown.size(), expected.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) count += shown[i] != expected[i] ? 1 : 0;
    return count;
}

// The DPI this run's Wine prefix is set to (tests/windows/CMakeLists.txt), 96 unless told.
UINT configured_dpi() {
    const char* dpi = std::getenv("LIGHTDEMO_TEST_DPI");
    return dpi != nullptr ? static_cast<UINT>(std::atoi(dpi)) : 96;
}

// GetDpiForWindow, which Windows before 10 does not have.
UINT dpi_of(HWND window) {
    using ForWindow = UINT(WINAPI*)(HWND);
    const auto for_window =
        reinterpret_cast<ForWindow>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return for_window != nullptr ? for_window(window) : 0;
}

SIZE client_size(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

LPARAM key_lparam(int scancode, bool extended, bool going_up, bool alt = false) {
    std::uint32_t bits = 1 | static_cast<std::uint32_t>(scancode) << 16;
    if (extended) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (going_up) bits |= 3u << 30;
    return static_cast<LPARAM>(static_cast<std::int32_t>(bits));
}

class Win32Window : public testing::Test {
protected:
    void SetUp() override {
        // The test's own thread sees the window in the pixels it has, as the window thread does
        // (DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2), not scaled to 96 DPI.
        using SetContext = HANDLE(WINAPI*)(HANDLE);
        if (const auto set = reinterpret_cast<SetContext>(
                reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
            set != nullptr)
            set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
        std::string program = "C:\\Games\\light demo\\lightdemo.exe";
        char* argv[] = {program.data(), nullptr};
        start_program(1, argv);
        ASSERT_TRUE(open_screen(WIDTH, HEIGHT, 32)) << screen_failure_reason();
        window_ = own_window();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        keep_window_contents(false);
        set_presenting(true);
        close_screen();
    }

    // Posts the messages to the window and waits until its thread has taken them in.
    void post(std::initializer_list<MSG> messages) {
        for (const MSG& message : messages) ASSERT_NE(PostMessageW(window_, message.message, message.wParam, message.lParam), 0);
        ASSERT_TRUE(wait_for_window_cycles(2));
    }
    MSG key(bool down, WPARAM virtual_key, int scancode, bool extended) {
        return MSG{window_, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), virtual_key, key_lparam(scancode, extended, !down), 0, {}};
    }

    // The client area's pixels as GDI has them, 0x00RRGGBB row after row, copied into a bitmap
    // of this test's own (top-down, blue-green-red), so a picture shown upside down or in the
    // wrong channel order differs.
    std::vector<std::uint32_t> shown() {
        RECT client{};
        GetClientRect(window_, &client);
        const int width = client.right;
        const int height = client.bottom;
        std::vector<std::uint32_t> pixels;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC window_dc = GetDC(window_);
        HDC copy_dc = CreateCompatibleDC(window_dc);
        HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (copy_dc != nullptr && bitmap != nullptr && bits != nullptr) {
            const HGDIOBJ old = SelectObject(copy_dc, bitmap);
            if (BitBlt(copy_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY) != 0) {
                GdiFlush();
                const auto* words = static_cast<const std::uint32_t*>(bits);
                pixels.assign(words, words + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
                for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
            }
            SelectObject(copy_dc, old);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (copy_dc != nullptr) DeleteDC(copy_dc);
        ReleaseDC(window_, window_dc);
        return pixels;
    }
    // A frame as a window `scale` times its size shows it: each pixel a scale x scale square.
    static std::vector<std::uint32_t> in_squares(const std::vector<std::uint32_t>& frame, int scale) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < HEIGHT * scale; ++y)
            for (int x = 0; x < WIDTH * scale; ++x)
                pixels.push_back(frame[static_cast<std::size_t>(y / scale) * WIDTH + static_cast<std::size_t>(x / scale)]);
        return pixels;
    }
    // Window pixels per frame pixel, as the client area's width has it.
    int shown_scale() {
        RECT client{};
        GetClientRect(window_, &client);
        return std::max<int>(1, client.right / WIDTH);
    }

    // The window thread's modal state (GUI_INMOVESIZE, GUI_INMENUMODE).
    DWORD gui_flags() {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) == 0) return 0;
        return info.flags;
    }
    // Waits until the window thread is in (or out of) the modal loop `flag` names.
    bool wait_for_modal_state(DWORD flag, bool in) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (((gui_flags() & flag) != 0) != in) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            Sleep(1);
        }
        return true;
    }
    // Whether the window thread completes `cycles` more cycles while the window is in a modal
    // loop. A side whose cycles stop there would keep the wait for good: after a minute it is
    // taken as stopped, and the loop is ended (WM_CANCELMODE ends a menu, Escape Wine's move
    // loop) so that the wait can end.
    bool cycles_go_on_in_loop(int cycles) {
        std::future<bool> done = std::async(std::launch::async, [cycles] { return wait_for_window_cycles(cycles); });
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return done.get();
        PostMessageW(window_, WM_CANCELMODE, 0, 0);
        PostMessageW(window_, WM_KEYDOWN, VK_ESCAPE, key_lparam(0x01, false, false));
        done.wait();
        return false;
    }

    HWND window_ = nullptr;
};

// The client area at the largest whole scale the DPI allows: 96 and 144 DPI one window pixel per
// screen pixel, 192 two, never more than the work area holds. The screen itself stays 800 x 600.
TEST_F(Win32Window, ClientAreaIsTheScreenAtTheWholeScaleOfTheDpi) {
    const struct {
        UINT dpi;
        SIZE client;
    } sizes[] = {{96, {WIDTH, HEIGHT}}, {144, {WIDTH, HEIGHT}}, {192, {2 * WIDTH, 2 * HEIGHT}}};
    const UINT dpi = configured_dpi();
    ASSERT_EQ(dpi_of(window_), dpi) << "the DPI Wine gives the window is not the one the prefix was set to";
    const auto size = std::find_if(std::begin(sizes), std::end(sizes), [&](const auto& row) { return row.dpi == dpi; });
    ASSERT_NE(size, std::end(sizes)) << dpi;
    EXPECT_EQ(client_size(window_).cx, size->client.cx) << dpi << " DPI";
    EXPECT_EQ(client_size(window_).cy, size->client.cy) << dpi << " DPI";
    EXPECT_EQ(screen_info().width, WIDTH);
    EXPECT_EQ(screen_info().height, HEIGHT);

    // Moved to a monitor of another DPI: 96 gives one pixel per pixel; 192 two, where the work
    // area holds the window (here it is the whole X screen).
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer_2x{0, 0, 2 * WIDTH, 2 * HEIGHT};
    AdjustWindowRectEx(&outer_2x, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
    const bool room_for_2x = outer_2x.right - outer_2x.left <= work.right - work.left && outer_2x.bottom - outer_2x.top <= work.bottom - work.top;
    RECT suggested{};
    GetWindowRect(window_, &suggested);
    ASSERT_EQ(SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_EQ(client_size(window_).cx, WIDTH) << "after a change to 96 DPI";
    EXPECT_EQ(client_size(window_).cy, HEIGHT) << "after a change to 96 DPI";
    ASSERT_EQ(SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_EQ(client_size(window_).cx, room_for_2x ? 2 * WIDTH : WIDTH) << "after a change to 192 DPI, room for twice the size: " << room_for_2x;
    EXPECT_EQ(client_size(window_).cy, room_for_2x ? 2 * HEIGHT : HEIGHT) << "after a change to 192 DPI";
    ASSERT_EQ(SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_EQ(client_size(window_).cx, WIDTH) << "after a change to 144 DPI: one and a half would blur";
    EXPECT_EQ(client_size(window_).cy, HEIGHT) << "after a change to 144 DPI";
}

TEST_F(Win32Window, HasAFixedClientAreaOfTheScreenAndTheProgramsName) {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "no sizing border";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximize box";
    // The .exe's own name, not the argv[0] the program was given.
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_EQ(std::wstring(title), L"win32_window_test");
    EXPECT_NE(GetWindowThreadProcessId(window_, nullptr), GetCurrentThreadId()) << "a thread of its own serves it";
    EXPECT_EQ(screen_info().driver_name, "windows");
}

TEST_F(Win32Window, GreyKeyAndItsKeypadTwinAreOneKey) {
    constexpr int RIGHT = 77;
    post({key(true, VK_RIGHT, 0x4D, true)});
    EXPECT_EQ(key_down(RIGHT), -1);
    post({key(true, VK_RIGHT, 0x4D, false), key(false, VK_RIGHT, 0x4D, true)});
    EXPECT_EQ(key_down(RIGHT), -1) << "keypad 6 is still down";
    post({key(false, VK_RIGHT, 0x4D, false)});
    EXPECT_EQ(key_down(RIGHT), 0);
    // Neither types a character, so each press queued 255 and its code.
    EXPECT_EQ(text_of(read_key()), "\xFF\x4D");
    EXPECT_EQ(text_of(read_key()), "\xFF\x4D");
    EXPECT_EQ(text_of(read_key()), "");
}

// A WM_KEYDOWN and WM_KEYUP of Enter in one cycle, while the program looks at no key for several
// cycles, is held when the program looks, and released only after.
TEST_F(Win32Window, ATapWithinOneCycleIsHeldUntilTheProgramLooks) {
    constexpr int ENTER = 28;
    post({key(true, VK_RETURN, 0x1C, false), key(false, VK_RETURN, 0x1C, false)});
    ASSERT_TRUE(wait_for_window_cycles(4));
    EXPECT_EQ(key_down(ENTER), -1) << "the tap was lost between the program's looks";
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(key_down(ENTER), 0) << "released once the program has looked";
    EXPECT_EQ(text_of(read_key()), "\r");
}

TEST_F(Win32Window, TypedKeysComeFromTheirCharacters) {
    // The key-down of A is translated on the window thread into the WM_CHAR of 'a'.
    post({key(true, 'A', 0x1E, false), key(false, 'A', 0x1E, false)});
    EXPECT_EQ(text_of(read_key()), "a");
    EXPECT_EQ(text_of(read_key()), "") << "the key and its character are one typed key";
    // A character with no key-down before it, as an input method gives: é is 130 in code page 437.
    post({MSG{window_, WM_CHAR, 0xE9, 1, 0, {}}});
    EXPECT_EQ(text_of(read_key()), "\x82");
    // An Alt chord types no character.
    post({MSG{window_, WM_SYSKEYDOWN, 'A', key_lparam(0x1E, false, false, true), 0, {}},
          MSG{window_, WM_SYSKEYUP, 'A', key_lparam(0x1E, false, true, true), 0, {}}});
    EXPECT_EQ(text_of(read_key()), "\xFF\x1E");
    EXPECT_EQ(text_of(read_key()), "");
}

TEST_F(Win32Window, CloseBoxTypesAKeyAndDeactivationReleasesEveryKey) {
    constexpr int A = 30;
    post({MSG{window_, WM_CLOSE, 0, 0, 0, {}}});
    EXPECT_NE(IsWindow(window_), 0) << "the window stays open";
    EXPECT_EQ(text_of(read_key()), "\xFF"
                                   "k");
    post({key(true, 'A', 0x1E, false)});
    EXPECT_EQ(key_down(A), -1);
    post({MSG{window_, WM_ACTIVATE, WA_INACTIVE, 0, 0, {}}});
    EXPECT_EQ(key_down(A), 0);
}

// Colour order, row order and the repaint: a picture whose channels and rows all differ, and
// an alpha byte the window must not show.
TEST_F(Win32Window, ShowsTheFrameAndPaintsItAgainWhenLost) {
    keep_window_contents(true);
    const OwnedImage picture(allocate_image(WIDTH, HEIGHT));
    ASSERT_NE(picture, nullptr);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        std::uint32_t* row = image_row(picture.get(), y);
        for (int x = 0; x < WIDTH; ++x) {
            const std::uint32_t colour = static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
                                         static_cast<std::uint32_t>(x >> 8 | (y >> 8) << 2 | 0x40);
            row[x] = 0x5A000000 | colour;
            expected[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)] = colour;
        }
    }
    ASSERT_TRUE(put_image(nullptr, 0, 0, picture.get(), BlitMode::copy));
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(window_contents().pixels, expected) << "what the window side presented";
    const std::vector<std::uint32_t> samples = in_squares(expected, shown_scale());
    EXPECT_EQ(differences(shown(), samples), 0u) << "pixels of the window that differ from the frame, each pixel a square of " << shown_scale();

    // The window loses its pixels and is told to paint: the frame comes back with no new drawing.
    HDC dc = GetDC(window_);
    RECT all{0, 0, WIDTH * shown_scale(), HEIGHT * shown_scale()};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window_, dc);
    ASSERT_NE(differences(shown(), samples), 0u);
    const std::uint64_t presents = window_contents().presents;
    ASSERT_NE(InvalidateRect(window_, nullptr, FALSE), 0);
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_GT(window_contents().presents, presents);
    EXPECT_EQ(differences(shown(), samples), 0u) << "pixels of the window that differ from the frame after the paint";
}

// Keys sent as virtual keys alone (scan code 0), as on-screen keyboards and remote desktops do.
TEST_F(Win32Window, VirtualKeysWithoutAScanCodeAreHeld) {
    constexpr int LEFT = 75;
    constexpr int A = 30;
    post({key(true, VK_LEFT, 0, false), key(true, 'A', 0, false)});
    EXPECT_EQ(key_down(LEFT), -1);
    EXPECT_EQ(key_down(A), -1);
    post({key(false, VK_LEFT, 0, false), key(false, 'A', 0, false)});
    EXPECT_EQ(key_down(LEFT), 0);
    EXPECT_EQ(key_down(A), 0);
}

// What a press on the title bar starts: Windows' move loop, which takes the window's messages
// until it ends. The cycles go on in it, so the program's frames are shown, and the keys held
// as it starts are released, as their releases go to the loop.
TEST_F(Win32Window, CyclesGoOnInTheMoveLoopWhichReleasesTheHeldKeys) {
    constexpr int A = 30;
    keep_window_contents(true);
    post({key(true, 'A', 0x1E, false)});
    ASSERT_EQ(key_down(A), -1);
    ASSERT_NE(PostMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMOVESIZE, true)) << "the move loop did not start";

    EXPECT_TRUE(cycles_go_on_in_loop(3)) << "no cycles in the move loop";
    EXPECT_EQ(key_down(A), 0) << "A, held as the loop started, is still held";
    // A frame drawn now is shown while the loop runs.
    constexpr std::uint32_t TEAL = 0x00808F;
    const OwnedImage picture(allocate_image(WIDTH, HEIGHT));
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < HEIGHT; ++y) std::fill_n(image_row(picture.get(), y), WIDTH, 0xFF000000 | TEAL);
    ASSERT_TRUE(put_image(nullptr, 0, 0, picture.get(), BlitMode::copy));
    EXPECT_TRUE(cycles_go_on_in_loop(2));
    EXPECT_EQ(differences(window_contents().pixels, std::vector<std::uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT, TEAL)), 0u)
        << "pixels of the frame presented in the loop that are not the new frame's";
    EXPECT_EQ(differences(shown(), std::vector<std::uint32_t>(static_cast<std::size_t>(WIDTH * HEIGHT) * shown_scale() * shown_scale(), TEAL)), 0u)
        << "pixels of the window that are not the new frame's";
    EXPECT_NE(gui_flags() & GUI_INMOVESIZE, 0u) << "the loop ended before the checks";

    // Escape ends the loop; keys are taken in again after it.
    ASSERT_NE(PostMessageW(window_, WM_KEYDOWN, VK_ESCAPE, key_lparam(0x01, false, false)), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMOVESIZE, false)) << "the move loop did not end";
    post({key(true, 'A', 0x1E, false)});
    EXPECT_EQ(key_down(A), -1);
}

// The program holds the screen while the window thread waits for its turn, still answering its
// messages, and a move loop starts there: the loop's cycles wait in that turn's place, and once
// the loop ends the thread's own cycles go on.
TEST_F(Win32Window, AMoveLoopBegunWhileTheWindowWaitsForTheScreenKeepsTheCycles) {
    lock_screen();
    // The holder and the window thread's cycle behind it.
    while (screen_lock_takers() < 2) Sleep(1);
    ASSERT_NE(PostMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMOVESIZE, true)) << "the move loop did not start";
    unlock_screen(-1, -1);
    EXPECT_TRUE(cycles_go_on_in_loop(3)) << "no cycles in the move loop";

    ASSERT_NE(PostMessageW(window_, WM_KEYDOWN, VK_ESCAPE, key_lparam(0x01, false, false)), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMOVESIZE, false)) << "the move loop did not end";
    EXPECT_TRUE(cycles_go_on_in_loop(3)) << "no cycles of the window thread's own after the loop";
}

// Alt+Space opens the window menu, as in every window; its menu loop goes on like the move loop.
TEST_F(Win32Window, AltSpaceOpensTheWindowMenuWhoseLoopKeepsTheCycles) {
    constexpr int A = 30;
    constexpr int SPACE = 57;
    post({key(true, 'A', 0x1E, false)});
    ASSERT_EQ(key_down(A), -1);
    // The key-down of Space with Alt held, which the window thread translates into WM_SYSCHAR.
    ASSERT_NE(PostMessageW(window_, WM_SYSKEYDOWN, VK_SPACE, key_lparam(0x39, false, false, true)), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMENUMODE, true)) << "Alt+Space opened no menu";

    EXPECT_TRUE(cycles_go_on_in_loop(3)) << "no cycles in the menu loop";
    EXPECT_EQ(key_down(A), 0) << "A, held as the menu opened, is still held";
    EXPECT_EQ(key_down(SPACE), 0) << "Space, held as the menu opened, is still held";
    EXPECT_NE(gui_flags() & GUI_INMENUMODE, 0u) << "the menu closed before the checks";

    ASSERT_NE(PostMessageW(window_, WM_CANCELMODE, 0, 0), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMENUMODE, false)) << "the menu did not close";
    post({key(true, 'A', 0x1E, false)});
    EXPECT_EQ(key_down(A), -1);
}

// The program closes its screen while the window is being moved: the loop is ended, and the
// close returns with the window gone.
TEST_F(Win32Window, ClosingTheScreenInTheMoveLoopEndsIt) {
    ASSERT_NE(PostMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0), 0);
    ASSERT_TRUE(wait_for_modal_state(GUI_INMOVESIZE, true)) << "the move loop did not start";
    ASSERT_TRUE(cycles_go_on_in_loop(2));
    close_screen();
    EXPECT_EQ(IsWindow(window_), 0) << "the window is still there";
}

}  // namespace
