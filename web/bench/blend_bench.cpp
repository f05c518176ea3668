// Time per pixel of each blend kernel of the web build, on a light's picture put over a frame:
// run under node as `node --no-experimental-fetch blend_bench.js`. Rounds take turns between
// the kernels; the lowest time of each is printed.

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/drawing/blend.h"

int main() {
    constexpr int WIDTH = 800;
    constexpr int HEIGHT = 600;
    constexpr int ROUNDS = 15;
    constexpr int FRAMES = 20;
    // A red glow as the demo's user light draws it: alpha 255 − distance from (512, 512).
    std::vector<std::uint32_t> light(static_cast<std::size_t>(WIDTH) * HEIGHT);
    std::vector<std::uint32_t> frame(light.size());
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column) {
            const double distance = std::hypot(column - 512, row - 512);
            const auto alpha = static_cast<std::uint32_t>(std::max(0.0, 255.0 - std::round(distance)));
            light[static_cast<std::size_t>(row) * WIDTH + column] = alpha << 24 | 0xFF0000;
            frame[static_cast<std::size_t>(row) * WIDTH + column] = 0xFF000000u | static_cast<std::uint32_t>(row * 7 + column);
        }
    }
    const auto kernels = runnable_blend_kernels();
    std::vector<double> best(kernels.size(), 1e30);
    for (int round = 0; round < ROUNDS; ++round) {
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            std::vector<std::uint32_t> target = frame;
            const double start = emscripten_get_now();
            for (int f = 0; f < FRAMES; ++f) {
                for (int row = 0; row < HEIGHT; ++row) {
                    kernels[k].blend_row(target.data() + static_cast<std::size_t>(row) * WIDTH, light.data() + static_cast<std::size_t>(row) * WIDTH, WIDTH);
                }
            }
            best[k] = std::min(best[k], (emscripten_get_now() - start) * 1e6 / (static_cast<double>(FRAMES) * WIDTH * HEIGHT));
        }
    }
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        std::printf("%-10s %.3f ns per pixel (lowest of %d rounds), %.2f x plain\n", kernels[k].name, best[k], ROUNDS, best[0] / best[k]);
    }
}
