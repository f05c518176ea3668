#pragma once
// The alpha blend of one pixel as image.h states it, for the blit tests and the blit fuzzer to
// compare the kernels with. It is worked out from the rule alone, by comparing whole numbers
// with no division, shift or rounding in it, so that it cannot share a fault with the kernels'
// arithmetic (which divides, and rounds negative quotients by hand). Header-only, so that the
// fuzzer uses it without the test support library.

#include <cstdint>

// `d` with each of red, green and blue moved to d + ⌊(s − d) × a / 256⌋, a the alpha of `s`;
// the alpha byte of `d` stays. The floor is the largest whole c with 256 × c ≤ 256 × d +
// (s − d) × a, and as a < 256 it lies between d and s: searched for by halves between them.
inline std::uint32_t reference_blend(std::uint32_t d, std::uint32_t s) {
    const std::int64_t a = s >> 24;
    std::uint32_t result = d & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::int64_t sc = (s >> shift) & 0xFF;
        const std::int64_t dc = (d >> shift) & 0xFF;
        const std::int64_t exact_times_256 = 256 * dc + (sc - dc) * a;
        std::int64_t low = sc < dc ? sc : dc;  // 256 × low ≤ exact_times_256
        std::int64_t high = (sc < dc ? dc : sc) + 1;  // 256 × high > exact_times_256
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (256 * middle <= exact_times_256 ? low : high) = middle;
        }
        result |= static_cast<std::uint32_t>(low) << shift;
    }
    return result;
}
