#pragma once
// GDI's picture in the screen's own pixel words: a top-down 32-bit DIB, whose bytes are blue,
// green, red and one not shown, as in a 0xAARRGGBB word. Internal to the Win32 platform.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The header of `lines` rows of `width` such pixels, the first row on top.
inline BITMAPINFO top_down_dib(int width, int lines) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -lines;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
