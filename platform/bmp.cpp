#include "platform/bmp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;
// Larger pictures are refused before any size is multiplied, so every product stays far below
// 2^64; the pixel data cap keeps a lying header from describing more than a file could hold.
constexpr std::uint64_t MAX_DIMENSION = std::uint64_t{1} << 24;
constexpr std::uint64_t MAX_PIXEL_DATA_BYTES = std::uint64_t{1} << 34;
constexpr std::uint64_t MAX_COLOURS = 256;
constexpr std::uint32_t OPAQUE = 0xFF000000;

std::uint32_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::int64_t read_i32(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t word = read_u32(bytes, at);
    return word < 0x80000000u ? static_cast<std::int64_t>(word)
                              : static_cast<std::int64_t>(word) - (std::int64_t{1} << 32);
}

// What the headers say, after every field has been checked against the file.
struct Layout {
    std::uint64_t width = 0;
    std::uint64_t height = 0;  // rows, whichever way they are stored
    bool top_down = false;
    std::uint32_t bits = 0;
    std::uint64_t palette_at = 0;
    std::uint64_t palette_entries = 0;
    std::uint64_t pixels_at = 0;
    std::uint64_t row_bytes = 0;        // with the padding to 4 bytes
    std::uint64_t row_pixel_bytes = 0;  // without it
};

// BMP_DONE with `layout` filled, BMP_UNSUPPORTED_DEPTH, or BMP_BAD_FILE.
int read_headers(std::span<const std::uint8_t> file, Layout& layout) {
    const std::uint64_t size = file.size();
    if (size < FILE_HEADER_BYTES + 4 || file[0] != 'B' || file[1] != 'M') return BMP_BAD_FILE;
    const std::uint64_t pixels_at = read_u32(file, 10);

    const std::uint64_t info_bytes = read_u32(file, 14);
    if (info_bytes != 40 && info_bytes != 108 && info_bytes != 124) return BMP_BAD_FILE;
    if (size < FILE_HEADER_BYTES + info_bytes) return BMP_BAD_FILE;

    const std::int64_t width = read_i32(file, 18);
    const std::int64_t height = read_i32(file, 22);
    const std::uint32_t planes = read_u16(file, 26);
    const std::uint32_t bits = read_u16(file, 28);
    const std::uint32_t compression = read_u32(file, 30);
    const std::uint64_t colours_used = read_u32(file, 46);

    // INT32_MIN has no positive row count, and is far beyond the cap anyway.
    if (width <= 0 || height == 0 || height == INT32_MIN) return BMP_BAD_FILE;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (static_cast<std::uint64_t>(width) > MAX_DIMENSION || rows > MAX_DIMENSION) return BMP_BAD_FILE;
    const bool palette_depth = bits == 1 || bits == 4 || bits == 8;
    const bool unsupported_depth = bits == 15 || bits == 16;
    // Most 16-bit pictures store their bit fields (compression 3); they are still 16-bit
    // pictures, and their code says so.
    const bool bit_fields = compression == 3 && unsupported_depth;
    if (planes != 1 || (compression != 0 && !bit_fields)) return BMP_BAD_FILE;
    if (!palette_depth && !unsupported_depth && bits != 24 && bits != 32) return BMP_BAD_FILE;
    if (colours_used > MAX_COLOURS) return BMP_BAD_FILE;

    const std::uint64_t palette_at = FILE_HEADER_BYTES + info_bytes;
    const std::uint64_t palette_entries =
        palette_depth && colours_used == 0 ? std::uint64_t{1} << bits : colours_used;
    const std::uint64_t palette_end = palette_at + palette_entries * 4;
    // An offset inside the file and past the table puts the table inside the file as well.
    if (pixels_at < palette_end || pixels_at >= size) return BMP_BAD_FILE;

    const std::uint64_t row_bits = static_cast<std::uint64_t>(width) * bits;
    const std::uint64_t row_bytes = (row_bits + 31) / 32 * 4;
    if (row_bytes * rows > MAX_PIXEL_DATA_BYTES) return BMP_BAD_FILE;
    if (unsupported_depth) return BMP_UNSUPPORTED_DEPTH;

    layout.width = static_cast<std::uint64_t>(width);
    layout.height = rows;
    layout.top_down = height < 0;
    layout.bits = bits;
    layout.palette_at = palette_at;
    layout.palette_entries = palette_entries;
    layout.pixels_at = pixels_at;
    layout.row_bytes = row_bytes;
    layout.row_pixel_bytes = (row_bits + 7) / 8;
    return BMP_DONE;
}

// Rows in file order whose pixel bytes are all inside the file; only the last row may lack padding.
std::uint64_t complete_rows(std::uint64_t file_size, const Layout& layout) {
    const std::uint64_t available = file_size - layout.pixels_at;
    if (available < layout.row_pixel_bytes) return 0;
    return std::min(layout.height, (available - layout.row_pixel_bytes) / layout.row_bytes + 1);
}

void decode_row(const std::uint8_t* row, const Layout& layout, const std::array<std::uint32_t, 256>& palette,
                std::uint32_t* out, std::uint64_t count) {
    switch (layout.bits) {
    case 32:
        for (std::uint64_t x = 0; x < count; ++x) {
            const std::uint8_t* p = row + x * 4;
            out[x] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        }
        break;
    case 24:
        for (std::uint64_t x = 0; x < count; ++x) {
            const std::uint8_t* p = row + x * 3;
            out[x] = OPAQUE | static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                     static_cast<std::uint32_t>(p[2]) << 16;
        }
        break;
    default: {
        // The leftmost pixel sits in the most significant bits of each byte.
        const std::uint32_t bits = layout.bits;
        const std::uint32_t per_byte = 8 / bits;
        const std::uint32_t mask = (1u << bits) - 1;
        for (std::uint64_t x = 0; x < count; ++x) {
            const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(x % per_byte) * bits;
            out[x] = palette[(row[x / per_byte] >> shift) & mask];
        }
        break;
    }
    }
}

}  // namespace

int decode_bmp(std::span<const std::uint8_t> file, Image* image) {
    if (!is_valid_image(image)) return BMP_NOT_OPENED;
    Layout layout;
    if (const int code = read_headers(file, layout); code != BMP_DONE) return code;

    // Indices past the table's entries read as opaque black.
    std::array<std::uint32_t, 256> palette;
    palette.fill(OPAQUE);
    const std::uint64_t entries = std::min<std::uint64_t>(layout.palette_entries, palette.size());
    if (layout.bits <= 8) {
        for (std::uint64_t i = 0; i < entries; ++i)
            palette[i] = OPAQUE | (read_u32(file, layout.palette_at + i * 4) & 0x00FFFFFF);
    }

    const std::uint64_t present = complete_rows(file.size(), layout);
    const std::uint64_t columns = std::min<std::uint64_t>(layout.width, image->width);
    const std::uint64_t rows = std::min<std::uint64_t>(layout.height, image->height);
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint64_t file_row = layout.top_down ? y : layout.height - 1 - y;
        if (file_row >= present) continue;
        const std::uint8_t* row = file.data() + layout.pixels_at + file_row * layout.row_bytes;
        decode_row(row, layout, palette, image_row(image, static_cast<int>(y)), columns);
    }
    return present == layout.height ? BMP_DONE : BMP_BAD_FILE;
}

int load_bmp(Text file_name, Image* image) {
    const std::string_view name = file_name.bytes();
    // A NUL would end the name early and open some other file.
    if (name.empty() || name.find('\0') != std::string_view::npos) return BMP_NOT_OPENED;
    if (!is_valid_image(image)) return BMP_NOT_OPENED;
    const std::string path(name);

    // A directory opens on some systems; reading it then fails, which counts as not opened.
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return BMP_NOT_OPENED;

    // The size is asked first so a huge file is refused without reading it; the read itself is
    // capped as well, for files that report no size or grow meanwhile.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > MAX_BMP_FILE_BYTES) {
        std::fclose(stream);
        return BMP_BAD_FILE;
    }

    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    bool too_large = false;
    try {
        if (!error) bytes.reserve(static_cast<std::size_t>(size));
        for (;;) {
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream);
            if (bytes.size() + got > MAX_BMP_FILE_BYTES) {
                too_large = true;
                break;
            }
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            // Anything not starting with the signature is not read further.
            if (bytes.size() >= 2 && (bytes[0] != 'B' || bytes[1] != 'M')) break;
            if (got < chunk.size()) break;
        }
    } catch (const std::bad_alloc&) {
        std::fclose(stream);
        return BMP_NOT_OPENED;
    }
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed) return BMP_NOT_OPENED;
    if (too_large) return BMP_BAD_FILE;
    return decode_bmp(bytes, image);
}
