#pragma once
// The alpha blend of one pixel as image.h states it, written out channel by channel in plain
// integers, for the blit tests and the blit fuzzer to compare the kernels with. Header-only, so
// that the fuzzer uses it without the test support library.

#include <cstdint>

// `d` with each of red, green and blue moved to d + ⌊(s − d) × a / 256⌋, a the alpha of `s`;
// the alpha byte of `d` stays.
inline std::uint32_t reference_blend(std::uint32_t d, std::uint32_t s) {
    const int a = static_cast<int>(s >> 24);
    std::uint32_t result = d & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int sc = static_cast<int>((s >> shift) & 0xFF);
        const int dc = static_cast<int>((d >> shift) & 0xFF);
        const int product = (sc - dc) * a;
        // The floor of a negative quotient, which integer division would round towards zero.
        const int step = product >= 0 ? product / 256 : -((-product + 255) / 256);
        result |= static_cast<std::uint32_t>(dc + step) << shift;
    }
    return result;
}
