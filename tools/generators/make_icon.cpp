// make_icon OUTPUT.ico | make_icon --png SIZE OUTPUT.png | make_icon --cpp OUTPUT.cpp
//
// Draws the program's icon: the demo's scene in small, a wall of stones lit by a white light on
// the left and a red one on the right. One drawing for every system: the Windows program's .ico
// of 32-bit images at the sizes Explorer and the title bar ask for, the PNG of one size that
// Linux's icon theme takes, and the C++ source of the pixels that the Linux window shows as its
// icon. Only integer arithmetic, so every build writes the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/generators/picture_maths.h"

namespace {

constexpr int SIZES[] = {16, 24, 32, 48, 64};
// The window's own icons, at the sizes that docks, taskbars and switchers ask for, up to twice
// 64 for a scaled desktop, so that none has to scale one.
constexpr int WINDOW_ICON_SIZES[] = {16, 32, 48, 64, 128};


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

std::vector<std::uint8_t> ico() {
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
    return file;
}

void put32_big(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32_big(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32_big(out, crc32(out.data() + start, out.size() - start));
}

// A PNG of 8-bit RGBA, its rows in zlib's stored (uncompressed) blocks: an icon is small, and a
// compressor is not worth its code here.
std::vector<std::uint8_t> png(int size) {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            const Rgb colour = pixel(x, y, size);
            rows.insert(rows.end(), {static_cast<std::uint8_t>(colour.r), static_cast<std::uint8_t>(colour.g),
                                     static_cast<std::uint8_t>(colour.b), 255});
        }
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    for (std::size_t at = 0; at < rows.size() || at == 0;) {
        const std::size_t length = std::min<std::size_t>(rows.size() - at, 65535);
        zlib.push_back(at + length == rows.size() ? 1 : 0);
        put16(zlib, static_cast<unsigned>(length));
        put16(zlib, static_cast<unsigned>(~length & 0xFFFF));
        zlib.insert(zlib.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (length == 0) break;
    }
    std::uint32_t a = 1, b = 0;  // Adler-32
    for (const std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32_big(zlib, b << 16 | a);

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32_big(header, static_cast<std::uint32_t>(size));
    put32_big(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter kind, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", zlib);
    chunk(file, "IEND", {});
    return file;
}

// The window icon's pixels as 0xAARRGGBB words in a C++ source of their own, at each size the
// window offers, one after another.
std::vector<std::uint8_t> cpp_source() {
    std::string sizes;
    for (const int size : WINDOW_ICON_SIZES) sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
    std::string text = "// Made by tools/generators/make_icon.cpp: the window's icon at " + sizes +
                       " pixels square, 0xAARRGGBB, row after row, one size after another.\n"
                       "#include \"platform/sdl/window_icon.h\"\n\n"
                       "const int WINDOW_ICON_SIZES[] = {" + sizes + "};\n"
                       "const int WINDOW_ICON_COUNT = " + std::to_string(std::size(WINDOW_ICON_SIZES)) + ";\n"
                       "const std::uint32_t WINDOW_ICON_PIXELS[] = {\n";
    char word[16];
    for (const int size : WINDOW_ICON_SIZES) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const Rgb colour = pixel(x, y, size);
                std::snprintf(word, sizeof word, "0x%08X,", 0xFF000000u | static_cast<unsigned>(colour.r) << 16 |
                                                              static_cast<unsigned>(colour.g) << 8 | static_cast<unsigned>(colour.b));
                text += x % 8 == 0 ? "    " : " ";
                text += word;
                if (x % 8 == 7) text += "\n";
            }
        }
    }
    text += "};\n";
    return {text.begin(), text.end()};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint8_t> file;
    const char* path = nullptr;
    if (argc == 2 && argv[1][0] != '-') {
        path = argv[1];
        file = ico();
    } else if (argc == 4 && std::strcmp(argv[1], "--png") == 0 && std::atoi(argv[2]) >= 16 && std::atoi(argv[2]) <= 1024) {
        path = argv[3];
        file = png(std::atoi(argv[2]));
    } else if (argc == 3 && std::strcmp(argv[1], "--cpp") == 0) {
        path = argv[2];
        file = cpp_source();
    } else {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico | make_icon --png SIZE OUTPUT.png | make_icon --cpp OUTPUT.cpp\n");
        return 2;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
