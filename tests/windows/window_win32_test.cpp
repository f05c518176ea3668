// The Win32 window side in this process: its window, the keys its messages give, the close box
// and activation, and the pixels it shows.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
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

    // The window's pixels as GDI has them, 0x00RRGGBB row after row, at every SAMPLE-th column
    // and row and along the last ones: read pixel by pixel, which knows nothing of DIBs, so a
    // picture shown upside down or in the wrong channel order differs.
    std::vector<std::uint32_t> shown() {
        std::vector<std::uint32_t> pixels;
        HDC dc = GetDC(window_);
        for (const int y : sampled(HEIGHT)) {
            for (const int x : sampled(WIDTH)) {
                const COLORREF colour = GetPixel(dc, x, y);
                pixels.push_back(static_cast<std::uint32_t>(GetRValue(colour)) << 16 | static_cast<std::uint32_t>(GetGValue(colour)) << 8 |
                                 GetBValue(colour));
            }
        }
        ReleaseDC(window_, dc);
        return pixels;
    }
    static std::vector<int> sampled(int count) {
        constexpr int SAMPLE = 7;
        std::vector<int> at;
        for (int i = 0; i < count; i += SAMPLE) at.push_back(i);
        if (at.back() != count - 1) at.push_back(count - 1);
        return at;
    }
    // The same samples of a whole frame.
    static std::vector<std::uint32_t> sampled_frame(const std::vector<std::uint32_t>& frame) {
        std::vector<std::uint32_t> pixels;
        for (const int y : sampled(HEIGHT))
            for (const int x : sampled(WIDTH)) pixels.push_back(frame[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)]);
        return pixels;
    }

    HWND window_ = nullptr;
};

TEST_F(Win32Window, HasAFixedClientAreaOfTheScreenAndTheProgramsName) {
    RECT client{};
    ASSERT_NE(GetClientRect(window_, &client), 0);
    EXPECT_EQ(client.right - client.left, WIDTH);
    EXPECT_EQ(client.bottom - client.top, HEIGHT);
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "no sizing border";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximize box";
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_EQ(std::wstring(title), L"lightdemo");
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
    const std::vector<std::uint32_t> samples = sampled_frame(expected);
    EXPECT_EQ(shown(), samples) << "what the window shows";

    // The window loses its pixels and is told to paint: the frame comes back with no new drawing.
    HDC dc = GetDC(window_);
    RECT all{0, 0, WIDTH, HEIGHT};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window_, dc);
    ASSERT_NE(shown(), samples);
    const std::uint64_t presents = window_contents().presents;
    ASSERT_NE(InvalidateRect(window_, nullptr, FALSE), 0);
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_GT(window_contents().presents, presents);
    EXPECT_EQ(shown(), samples) << "what the window shows after the paint";
}

}  // namespace
