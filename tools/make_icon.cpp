// make_icon OUTPUT_PATH
//
// Writes the Windows program's icon: the demo's scene in small, a wall of stones lit by a white
// light on the left and a red one on the right, as a .ico of 32-bit images at the sizes Explorer
// and the title bar ask for. Only integer arithmetic, so every build writes the same bytes.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/picture_maths.h"

namespace {

constexpr int SIZES[] = {16, 24, 32, 48, 64};


// A soft light's strength at squared distance d2 (in 1/1024ths of the icon, squared), 0-256.
int glow(long d2, long radius2) { return static_cast<int>(256 * radius2 / (radius2 + d2 * 4)); }

// The pixel at (x, y) of a size x size icon; positions are kept in 1/1024ths of its side.
Rgb pixel(int x, int y, int size) {
    const long u = (2L * x + 1) * 512 / size;
    const long v = (2L * y + 1) * 512 / size;
    // Four courses of stones, every other one shifted by half a stone.
    const long course = v / 256;
    const long shifted = u + (course % 2) * 192;
    const long stone = shifted / 384;
    const long across = shifted % 384;
    const long down = v % 256;
    const long joint = 1024 / size + 20;  // a pixel wide at the smallest size
    const bool mortar = across < joint || down < joint;
    const std::uint32_t tone = mix(static_cast<std::uint32_t>(course * 16 + stone));
    Rgb base = mortar ? Rgb{46, 42, 38} : Rgb{104 + static_cast<int>(tone % 28), 94 + static_cast<int>(tone % 22), 84 + static_cast<int>(tone % 18)};

    const int white = glow((u - 330) * (u - 330) + (v - 380) * (v - 380), 90000);
    const int red = glow((u - 760) * (u - 760) + (v - 640) * (v - 640), 70000);
    const int ambient = 40;
    auto lit = [&](int channel, int red_share) {
        const int value = channel * (ambient + 3 * white + red * red_share / 64) / 256;
        return value > 255 ? 255 : value;
    };
    return {lit(base.r, 256), lit(base.g, 40), lit(base.b, 30)};
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One image of the icon: a BITMAPINFOHEADER whose height counts the colour rows and the mask's,
// the colour rows bottom-up in blue, green, red and alpha, then the AND mask, all clear since
// the alpha says what is opaque.
std::vector<std::uint8_t> image(int size) {
    std::vector<std::uint8_t> out;
    const int mask_row = (size + 31) / 32 * 4;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(2 * size));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // BI_RGB
    put32(out, static_cast<std::uint32_t>(size * size * 4 + mask_row * size));
    for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution and palette: none
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            put_bgr(out, pixel(x, y, size));
            out.push_back(255);  // opaque
        }
    }
    out.insert(out.end(), static_cast<std::size_t>(mask_row * size), 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const path = output_path(argc, argv, "make_icon");
    if (path == nullptr) return 2;
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : SIZES) images.push_back(image(size));
    constexpr int count = sizeof SIZES / sizeof SIZES[0];

    std::vector<std::uint8_t> file;
    put16(file, 0);  // reserved
    put16(file, 1);  // an icon
    put16(file, count);
    std::uint32_t offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        file.push_back(static_cast<std::uint8_t>(SIZES[i]));  // width
        file.push_back(static_cast<std::uint8_t>(SIZES[i]));  // height
        file.push_back(0);                                    // no palette
        file.push_back(0);
        put16(file, 1);   // planes
        put16(file, 32);  // bits per pixel
        put32(file, static_cast<std::uint32_t>(images[static_cast<std::size_t>(i)].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images[static_cast<std::size_t>(i)].size());
    }
    for (const auto& bytes : images) file.insert(file.end(), bytes.begin(), bytes.end());

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
