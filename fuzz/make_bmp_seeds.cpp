// Writes a seed corpus for fuzz_bmp into the directory given as the only argument.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"

namespace {

// Builds small BMP pictures from a fixed table and saves each one whole, then again cut short at
// several lengths, so the corpus holds both complete and truncated files. For each table row, main
// has picture fill a BmpFields, build_bmp turns that into bytes, and the save lambda writes them
// and counts the file. The fields outlive the build because their pixel size locates the cuts.
BmpFields picture(int bits, int width, int height, std::uint32_t header_size, std::uint32_t colours_used,
                  const std::vector<std::uint32_t>& masks = {}) {
    BmpFields fields;
    // An empty list leaves compression as BmpFields sets it; a mask list is what makes a picture a
    // bit-field one.
    if (!masks.empty()) {
        fields.compression = 3;
        fields.masks = masks;
    }
    fields.header_size = header_size;
    fields.width = width;
    fields.height = height;
    fields.bits = static_cast<std::uint16_t>(bits);
    fields.colours_used = colours_used;
    // An explicit count wins at any depth, so 24bit_table gets 3 entries; otherwise 8 bits give 1
    // << 8 = 256 and depths above 8 give none.
    const std::uint32_t entries = colours_used != 0 ? colours_used : bits <= 8 ? 1u << bits : 0;
    for (std::uint32_t i = 0; i < entries; ++i) fields.palette.push_back(i * 0x010305u);
    // Values come from wrapping unsigned products of x and y, with nothing random, so every run
    // produces the same pixels.
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < (height < 0 ? -height : height); ++y) {
        std::vector<std::uint32_t> row;
        // 16-bit pixels are written as two 8-bit values each, just to give the rows their size.
        for (int x = 0; x < (bits == 16 ? 2 * width : width); ++x) row.push_back(static_cast<std::uint32_t>(x * 0x9E3779B1u ^ y * 0x85EBCA77u));
        rows.push_back(row);
    }
    // The depth passed here must match the doubled values above: width 3 at 16 bits becomes 6
    // values of 8 bits, 48 bits either way.
    fields.pixels = pack_rows(bits == 16 ? 8 : bits, rows);
    return fields;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int written = 0;
    const auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps Windows from expanding 0x0A bytes, and an existing file of the same
        // name is replaced.
        std::ofstream out(dir / (name + ".bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++written;
    };

    // Masks are listed red, green, blue, then alpha if there is one.
    const std::vector<std::uint32_t> standard = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const std::vector<std::uint32_t> standard_alpha = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // Rows of the table fill these members by position, so their order matters; a negative height
    // means rows stored top-down.
    struct Seed {
        const char* name;
        int bits, width, height;
        std::uint32_t header_size, colours_used;
        std::vector<std::uint32_t> masks = {};
    };
    const Seed seeds[] = {
        {"1bit_w1", 1, 1, 2, 40, 0},        {"1bit_w9_topdown", 1, 9, -3, 40, 0},
        {"1bit_w33_v5", 1, 33, 2, 124, 0},  {"4bit_w3", 4, 3, 4, 40, 0},
        {"4bit_w5_six_colours", 4, 5, 2, 108, 6}, {"8bit_w7_v5", 8, 7, 3, 124, 0},
        {"8bit_w3_five_colours", 8, 3, -2, 40, 5}, {"24bit_w1", 24, 1, 3, 40, 0},
        {"24bit_w5_topdown_v4", 24, 5, -4, 108, 0}, {"24bit_table", 24, 3, 2, 40, 3},
        {"32bit_w3", 32, 3, 2, 40, 0},      {"32bit_w9_topdown_v5", 32, 9, -6, 124, 0},
        {"16bit_w3", 16, 3, 2, 40, 0},
        // 32-bit bit fields: the standard masks in every header form, other whole-byte orders,
        // and masks that are refused.
        {"32bit_fields3_w3", 32, 3, 2, 40, 0, standard},
        {"32bit_fields4_w5_topdown", 32, 5, -3, 40, 0, standard_alpha},
        {"32bit_fields_v4_w4", 32, 4, 3, 108, 0, standard_alpha},
        {"32bit_fields_v5_w7_topdown", 32, 7, -3, 124, 0, standard_alpha},
        {"32bit_fields_v5_no_alpha", 32, 2, 4, 124, 0, standard},
        {"32bit_fields4_table", 32, 3, 2, 40, 3, standard_alpha},
        {"32bit_fields_rgba_v5", 32, 3, 2, 124, 0, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"32bit_fields_bgra3", 32, 3, -2, 40, 0, {0x0000FF00, 0x00FF0000, 0xFF000000}},
        {"32bit_fields_narrow_red", 32, 3, 2, 40, 0, {0x00F80000, 0x0000FF00, 0x000000FF}},
        {"32bit_fields_shared_byte", 32, 3, 2, 124, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF0000}},
        {"16bit_fields_w3", 16, 3, 2, 40, 0, {0xF800, 0x07E0, 0x001F}},
    };
    for (const Seed& seed : seeds) {
        const BmpFields fields = picture(seed.bits, seed.width, seed.height, seed.header_size, seed.colours_used, seed.masks);
        const std::vector<std::uint8_t> whole = build_bmp(fields);
        save(seed.name, whole);
        // Cut inside the information header, inside the first row, halfway through the rows,
        // and inside the last row.
        const std::size_t pixels_at = whole.size() - fields.pixels.size();
        // With 24 pixel bytes, the last three lengths keep 1, 12 and 19 of them.
        for (const std::size_t keep : {std::size_t{30}, pixels_at + 1, pixels_at + fields.pixels.size() / 2, whole.size() - 5}) {
            // Skips lengths that would not shorten the file, including a subtraction that wrapped
            // around to a huge value.
            if (keep >= whole.size()) continue;
            save(std::string(seed.name) + "_cut" + std::to_string(keep),
                 std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        }
    }
    std::printf("%d seeds written to %s\n", written, dir.string().c_str());
    return 0;
}
