#pragma once
// The picture a window shows once presented, as its side holds it. Internal to the platform
// layer.

#include <cstddef>

struct WindowPixels {
    enum class Layout {
        xrgb_words,  // 32-bit words 0x··RRGGBB; the top byte is not shown
        rgba_bytes,  // bytes R, G, B, then one not shown
    };
    Layout layout = Layout::xrgb_words;
    int width = 0;
    int height = 0;
    const void* rows = nullptr;
    std::size_t pitch = 0;  // bytes from one row to the next
};
