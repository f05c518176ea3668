/*
 * Works out the expected frames pixel by pixel. read_background turns the picture file into
 * top-down pixels, and lit_scene lays the fixed white glow over them, then the user's glow over
 * that result. The order matters, as each blend rounds and starts from what the one before left.
 */
#include "testing/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "testing/bmp_layout.h"

namespace {

constexpr int WIDTH = DEMO_WIDTH;
constexpr int HEIGHT = DEMO_HEIGHT;

// The glow's alpha at (x, y) for a light with its picture's top-left at the origin.
unsigned glow_alpha(int x, int y, long intensity, double falloff) {
    // The glow's centre is (512, 512). At (212, 112) the distance is 500: falloff 0.5 makes it 250
    // and leaves alpha 5 of 255, while falloff 1.0 leaves 0.
    const long long dx = x - 512;
    const long long dy = y - 512;
    const long long distance = llrintl(sqrtl(static_cast<long double>(dx * dx + dy * dy)) * falloff);
    if (distance >= intensity) return 0;
    return static_cast<unsigned>(std::min(intensity - distance, 255LL));
}

// Its own blend, not the tests' shared one: the frames check the built program from outside.
std::uint32_t blend(std::uint32_t d, std::uint32_t s, unsigned a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = (d >> shift) & 0xFF;
        const int sc = (s >> shift) & 0xFF;
        const int difference = (sc - dc) * static_cast<int>(a);
        // Rounds down for negative differences too, where plain division would round towards zero:
        // from 1 to 0 at alpha 255 the difference is −255, which moves by −1, not 0.
        const int moved = difference >= 0 ? difference / 256 : -((-difference + 255) / 256);
        out |= static_cast<std::uint32_t>(dc + moved) << shift;
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> read_background(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> pixels;
    if (bytes.size() < BMP_HEADERS_SIZE + WIDTH * HEIGHT * 3) return pixels;
    const std::size_t offset = read_u32(bytes.data(), bytes.size(), BMP_PIXEL_OFFSET_AT);
    pixels.resize(WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        // The file's last row is the top one. A row is 2400 bytes, a multiple of 4, so it has no
        // padding to skip.
        const unsigned char* row = bytes.data() + offset + static_cast<std::size_t>(HEIGHT - 1 - y) * WIDTH * 3;
        for (int x = 0; x < WIDTH; ++x) pixels[y * WIDTH + x] = row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    }
    return pixels;
}

std::vector<std::uint32_t> lit_scene(const std::vector<std::uint32_t>& background, std::optional<std::uint32_t> user_colour) {
    std::vector<std::uint32_t> expected(background);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int px = 0; px < WIDTH; ++px) {
            std::uint32_t& pixel = expected[y * WIDTH + px];
            pixel = blend(pixel, 0xFFFFFF, glow_alpha(px, y, 255, 0.5));
            if (user_colour) pixel = blend(pixel, *user_colour, glow_alpha(px, y, 255, 1.0));
        }
    }
    return expected;
}
