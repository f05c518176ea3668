#pragma once
// The picture a window shows once presented, as its side holds it. Internal to the platform
// layer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes a screen line of `width` pixels as `scale` rows, `pitch` bytes apart from `to` on, each
// pixel repeated `scale` times across: how every side shows the screen at a whole scale.
inline void write_scaled_line(const std::uint32_t* from, int width, int scale, void* to, std::size_t pitch) {
    auto* first_row = static_cast<std::uint8_t*>(to);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(scale) * 4;
    if (scale == 1) {
        std::memcpy(first_row, from, row_bytes);
        return;
    }
    auto* words = reinterpret_cast<std::uint32_t*>(first_row);
    for (int x = 0; x < width; ++x) std::fill_n(words + static_cast<std::ptrdiff_t>(x) * scale, scale, from[x]);
    for (int again = 1; again < scale; ++again) std::memcpy(first_row + static_cast<std::size_t>(again) * pitch, first_row, row_bytes);
}
