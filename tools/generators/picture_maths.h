#pragma once
// What the programs that draw the project's own pictures share: the background (make_background)
// and the Windows program's icon (make_icon).

#include <cstdint>
#include <cstdio>
#include <vector>

struct Rgb {
    int r, g, b;
};

// Integer hash with good avalanche (lowbias32), for the stones' deterministic noise.
constexpr std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A pixel as Windows' bitmaps store it: blue, green, red.
inline void put_bgr(std::vector<std::uint8_t>& out, Rgb colour) {
    out.push_back(static_cast<std::uint8_t>(colour.b));
    out.push_back(static_cast<std::uint8_t>(colour.g));
    out.push_back(static_cast<std::uint8_t>(colour.r));
}

// The one argument these programs take, the file to write; null, with the usage on standard
// error, for any other command line.
inline const char* output_path(int argc, char** argv, const char* program) {
    if (argc == 2) return argv[1];
    std::fprintf(stderr, "usage: %s OUTPUT_PATH\n", program);
    return nullptr;
}
