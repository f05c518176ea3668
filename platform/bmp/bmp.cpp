#include "platform/bmp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The file header, 14 bytes: the signature "BM", the file's size, two reserved words and where
// the pixel rows start.
constexpr std::size_t FILE_HEADER_BYTES = 14;
constexpr std::size_t PIXEL_OFFSET_AT = 10;
// The information header follows. Its first 40 bytes are the same in all three sizes read.
constexpr std::size_t INFO_SIZE_AT = 14;
constexpr std::size_t WIDTH_AT = 18;
constexpr std::size_t HEIGHT_AT = 22;  // negative for rows stored top-down
constexpr std::size_t PLANES_AT = 26;
constexpr std::size_t BITS_AT = 28;
constexpr std::size_t COMPRESSION_AT = 30;
constexpr std::size_t COLOURS_USED_AT = 46;  // 0: all 2^bits for palette depths
constexpr std::size_t INFO_SIZE_MIN = 40;
// Bit-field masks: inside a 108- or 124-byte header, or right after a 40-byte one, where the
// alpha mask is present only when the pixel offset leaves room for it.
constexpr std::size_t RED_MASK_AT = 54;
constexpr std::size_t GREEN_MASK_AT = 58;
constexpr std::size_t BLUE_MASK_AT = 62;
constexpr std::size_t ALPHA_MASK_AT = 66;
constexpr std::uint32_t COMPRESSION_NONE = 0;
constexpr std::uint32_t COMPRESSION_BIT_FIELDS = 3;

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

std::string hex(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

BmpResult refused(int code, std::string reason) { return {code, std::move(reason), 0}; }
BmpResult bad_file(std::string reason) { return refused(BMP_BAD_FILE, std::move(reason)); }

std::string compression_name(std::uint32_t compression) {
    switch (compression) {
    case 1:
    case 2: return " (RLE)";
    case 3: return " (bit fields)";
    case 4: return " (JPEG)";
    case 5: return " (PNG)";
    case 6: return " (alpha bit fields)";
    default: return "";
    }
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
    // For 32 bits: the byte of the pixel (0 first in the file) that each of alpha, red, green and
    // blue comes from. The uncompressed form is 3, 2, 1, 0: the word as it stands.
    std::array<std::uint32_t, 4> channel_bytes = {3, 2, 1, 0};
};

// The byte (0 to 3) that `mask` covers whole, or 4 when it is not exactly one byte.
std::uint32_t mask_byte(std::uint32_t mask) {
    for (std::uint32_t byte = 0; byte < 4; ++byte) {
        if (mask == 0xFFu << (8 * byte)) return byte;
    }
    return 4;
}

// Checks 32-bit bit-field masks and notes in `layout` where each channel comes from; a reason
// when they are not whole distinct bytes. An alpha mask of 0, or none in the file, leaves alpha to the byte the colour masks leave free.
std::string read_masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha, Layout& layout) {
    const struct {
        const char* name;
        std::uint32_t mask;
    } masks[] = {{"alpha", alpha}, {"red", red}, {"green", green}, {"blue", blue}};
    std::array<std::uint32_t, 4> bytes = {4, 4, 4, 4};
    bool taken[5] = {};
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const std::uint32_t mask = masks[channel].mask;
        if (channel == 0 && mask == 0) continue;  // no alpha mask: alpha comes from the free byte
        const std::string name = masks[channel].name;
        if (mask == 0) return "the bit fields have no " + name + " mask";
        bytes[channel] = mask_byte(mask);
        if (bytes[channel] == 4) return "the " + name + " mask " + hex(mask) + " is not one whole byte";
    }
    for (std::size_t channel = 0; channel < 4; ++channel) {
        for (std::size_t other = channel + 1; other < 4; ++other) {
            if (bytes[channel] != 4 && bytes[channel] == bytes[other]) {
                return std::string("the ") + masks[channel].name + " and " + masks[other].name + " masks are the same byte (" +
                       hex(masks[other].mask) + ")";
            }
        }
    }
    for (std::size_t channel = 1; channel < 4; ++channel) taken[bytes[channel]] = true;
    if (bytes[0] == 4) {
        for (std::uint32_t byte = 0; byte < 4; ++byte) {
            if (!taken[byte]) bytes[0] = byte;
        }
    }
    layout.channel_bytes = bytes;
    return {};
}

// The header fields as the file states them, before any of them is trusted.
struct Headers {
    std::uint64_t pixels_at = 0;
    std::uint64_t info_bytes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t colours_used = 0;

    std::uint64_t rows() const { return static_cast<std::uint64_t>(height < 0 ? -height : height); }
    bool palette_depth() const { return bits == 1 || bits == 4 || bits == 8; }
    bool unsupported_depth() const { return bits == 15 || bits == 16; }
    // Most 16-bit pictures store their bit fields (compression 3); they are still 16-bit
    // pictures, and their code says so.
    bool bit_fields() const { return compression == COMPRESSION_BIT_FIELDS && (unsupported_depth() || bits == 32); }
};

// BMP_DONE with `headers` read, or why the file holds no complete headers to read them from.
BmpResult read_header_fields(std::span<const std::uint8_t> file, Headers& headers) {
    const std::uint64_t size = file.size();
    if (size == 0) return bad_file("the file is empty");
    if (size >= 2 && (file[0] != 'B' || file[1] != 'M')) return bad_file("not a BMP file (no BM signature)");
    if (size < FILE_HEADER_BYTES) return bad_file("the file ends inside the file header");
    if (size < INFO_SIZE_AT + 4) return bad_file("the file ends inside the information header");
    headers.pixels_at = read_u32(file, PIXEL_OFFSET_AT);
    headers.info_bytes = read_u32(file, INFO_SIZE_AT);
    if (headers.info_bytes != 40 && headers.info_bytes != 108 && headers.info_bytes != 124) {
        return bad_file("an information header of " + std::to_string(headers.info_bytes) +
                        " bytes is not supported (only 40, 108 and 124)");
    }
    if (size < FILE_HEADER_BYTES + headers.info_bytes) return bad_file("the file ends inside the information header");

    headers.width = read_i32(file, WIDTH_AT);
    headers.height = read_i32(file, HEIGHT_AT);
    headers.planes = read_u16(file, PLANES_AT);
    headers.bits = read_u16(file, BITS_AT);
    headers.compression = read_u32(file, COMPRESSION_AT);
    headers.colours_used = read_u32(file, COLOURS_USED_AT);
    return {};
}

// BMP_DONE when the picture the fields describe is one this loader reads, size and form.
BmpResult check_picture(const Headers& headers) {
    if (headers.width <= 0) return bad_file("the width is " + std::to_string(headers.width) + ", not a positive number");
    if (headers.height == 0) return bad_file("the height is 0");
    const std::string limit = ", more than " + std::to_string(MAX_DIMENSION);
    if (static_cast<std::uint64_t>(headers.width) > MAX_DIMENSION) {
        return bad_file("the picture is " + std::to_string(headers.width) + " pixels wide" + limit);
    }
    if (headers.rows() > MAX_DIMENSION) return bad_file("the picture has " + std::to_string(headers.rows()) + " rows" + limit);
    if (headers.planes != 1) return bad_file("the file has " + std::to_string(headers.planes) + " colour planes, not 1");
    if (headers.compression != COMPRESSION_NONE && !headers.bit_fields()) {
        std::string reason = "compression " + std::to_string(headers.compression) + compression_name(headers.compression) +
                             " is not supported";
        if (headers.compression == COMPRESSION_BIT_FIELDS) reason += " at " + std::to_string(headers.bits) + " bits per pixel";
        return bad_file(reason);
    }
    if (!headers.palette_depth() && !headers.unsupported_depth() && headers.bits != 24 && headers.bits != 32) {
        return bad_file(std::to_string(headers.bits) + " bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)");
    }
    if (headers.colours_used > MAX_COLOURS) {
        return bad_file("the colour table has " + std::to_string(headers.colours_used) + " entries, more than 256");
    }
    return {};
}

// BMP_DONE with `layout` filled from checked fields, or why the masks, the colour table and the
// pixel data do not fit the file.
BmpResult lay_out(std::span<const std::uint8_t> file, const Headers& headers, Layout& layout) {
    const std::uint64_t size = file.size();
    const std::uint64_t pixels_at = headers.pixels_at;
    // After a 40-byte header the masks come before the colour table: three, and a fourth for
    // alpha when the pixels start far enough behind the table to leave room for it.
    const std::uint64_t palette_entries =
        headers.palette_depth() && headers.colours_used == 0 ? std::uint64_t{1} << headers.bits : headers.colours_used;
    std::uint64_t palette_at = FILE_HEADER_BYTES + headers.info_bytes;
    bool alpha_mask = headers.info_bytes > INFO_SIZE_MIN;
    if (headers.bit_fields() && headers.bits == 32 && headers.info_bytes == INFO_SIZE_MIN) {
        alpha_mask = pixels_at >= ALPHA_MASK_AT + 4 + palette_entries * 4;
        palette_at = alpha_mask ? ALPHA_MASK_AT + 4 : ALPHA_MASK_AT;
        if (size < palette_at) return bad_file("the file ends inside the bit-field masks");
    }
    const std::uint64_t palette_end = palette_at + palette_entries * 4;
    if (palette_end > size) return bad_file("the file ends inside the colour table");
    if (pixels_at < palette_end) {
        return bad_file("the pixel data starts at byte " + std::to_string(pixels_at) + ", inside the " +
                        (pixels_at < palette_at ? "headers" : "colour table"));
    }
    if (pixels_at == size) return bad_file("the file ends where its pixel data should start");
    if (pixels_at > size) {
        return bad_file("the pixel data starts at byte " + std::to_string(pixels_at) + ", past the end of the file (" +
                        std::to_string(size) + " bytes)");
    }

    const std::uint64_t row_bits = static_cast<std::uint64_t>(headers.width) * headers.bits;
    const std::uint64_t row_bytes = (row_bits + 31) / 32 * 4;
    if (row_bytes * headers.rows() > MAX_PIXEL_DATA_BYTES) {
        return bad_file("the pixel data would take more than " + std::to_string(MAX_PIXEL_DATA_BYTES >> 30) + " GiB");
    }
    if (headers.unsupported_depth()) {
        return refused(BMP_UNSUPPORTED_DEPTH, std::to_string(headers.bits) + "-bit pixels are not supported");
    }
    if (headers.bit_fields()) {
        const std::uint32_t alpha = alpha_mask ? read_u32(file, ALPHA_MASK_AT) : 0;
        std::string reason =
            read_masks(read_u32(file, RED_MASK_AT), read_u32(file, GREEN_MASK_AT), read_u32(file, BLUE_MASK_AT), alpha, layout);
        if (!reason.empty()) return bad_file(std::move(reason));
    }

    layout.width = static_cast<std::uint64_t>(headers.width);
    layout.height = headers.rows();
    layout.top_down = headers.height < 0;
    layout.bits = headers.bits;
    layout.palette_at = palette_at;
    layout.palette_entries = palette_entries;
    layout.pixels_at = pixels_at;
    layout.row_bytes = row_bytes;
    layout.row_pixel_bytes = (row_bits + 7) / 8;
    return {};
}

// BMP_DONE with `layout` filled, or the code and reason of the first check that fails.
BmpResult read_headers(std::span<const std::uint8_t> file, Layout& layout) {
    Headers headers;
    if (BmpResult result = read_header_fields(file, headers); result.code != BMP_DONE) return result;
    if (BmpResult result = check_picture(headers); result.code != BMP_DONE) return result;
    return lay_out(file, headers, layout);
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
    case 32: {
        const auto [a, r, g, b] = layout.channel_bytes;
        if (a == 3 && r == 2 && g == 1 && b == 0) {
            std::memcpy(out, row, count * 4);  // the uncompressed form and the standard masks
            break;
        }
        for (std::uint64_t x = 0; x < count; ++x) {
            const std::uint8_t* p = row + x * 4;
            out[x] = static_cast<std::uint32_t>(p[b]) | static_cast<std::uint32_t>(p[g]) << 8 |
                     static_cast<std::uint32_t>(p[r]) << 16 | static_cast<std::uint32_t>(p[a]) << 24;
        }
        break;
    }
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

// Why a file of `present` complete rows out of the layout's stops short, rows counted in the
// file's order from 1.
std::string cut_reason(std::uint64_t file_size, const Layout& layout, std::uint64_t present) {
    const std::uint64_t available = file_size - layout.pixels_at;
    const std::string of = " of " + std::to_string(layout.height);
    if (available > present * layout.row_bytes) return "the file ends inside row " + std::to_string(present + 1) + of;
    return "the file ends after row " + std::to_string(present) + of;
}

// Closes the file on every way out of the load.
struct FileClose {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OpenFile = std::unique_ptr<std::FILE, FileClose>;

std::string open_failure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES: return "permission denied";
    case EISDIR: return "a directory, not a file";
    default: return "the file cannot be read (" + std::generic_category().message(error) + ")";
    }
}

}  // namespace

BmpResult decode_bmp_with_reason(std::span<const std::uint8_t> file, Image* image) {
    if (!is_valid_image(image)) return refused(BMP_NOT_OPENED, "no image to load into");
    Layout layout;
    if (BmpResult result = read_headers(file, layout); result.code != BMP_DONE) return result;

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
    BmpResult result;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint64_t file_row = layout.top_down ? y : layout.height - 1 - y;
        if (file_row >= present) continue;
        const std::uint8_t* row = file.data() + layout.pixels_at + file_row * layout.row_bytes;
        decode_row(row, layout, palette, image_row(image, static_cast<int>(y)), columns);
        ++result.rows_written;
    }
    if (present < layout.height) {
        result.code = BMP_BAD_FILE;
        result.reason = cut_reason(file.size(), layout, present);
    }
    return result;
}

int decode_bmp(std::span<const std::uint8_t> file, Image* image) { return decode_bmp_with_reason(file, image).code; }

BmpResult load_bmp_with_reason(Text file_name, Image* image) {
    const std::string_view name = file_name.bytes();
    if (name.empty()) return refused(BMP_NOT_OPENED, "no file name");
    // A NUL would end the name early and open some other file.
    if (name.find('\0') != std::string_view::npos) return refused(BMP_NOT_OPENED, "the file name holds a NUL byte");
    if (!is_valid_image(image)) return refused(BMP_NOT_OPENED, "no image to load into");
    const std::string path(name);

    // A directory opens on some systems; reading it then fails, which counts as not opened.
    errno = 0;
    const OpenFile stream(std::fopen(path.c_str(), "rb"));
    if (stream == nullptr) {
        int error = errno;
        // Windows refuses to open a directory as a file at all, as if access were denied.
        std::error_code ignored;
        if (error == EACCES && std::filesystem::is_directory(path, ignored)) error = EISDIR;
        return refused(BMP_NOT_OPENED, open_failure(error));
    }

    // The size is asked first so a huge file is refused without reading it; the read itself is
    // capped as well, for files that report no size or grow meanwhile.
    const auto too_large_reason = [] { return "the file is larger than " + std::to_string(MAX_BMP_FILE_BYTES >> 30) + " GiB"; };
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > MAX_BMP_FILE_BYTES) return bad_file(too_large_reason());

    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    bool too_large = false;
    int read_error = 0;
    try {
        if (!error) bytes.reserve(static_cast<std::size_t>(size));
        for (;;) {
            errno = 0;
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream.get());
            read_error = errno;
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
        return refused(BMP_NOT_OPENED, "not enough memory to read the file");
    }
    if (std::ferror(stream.get()) != 0) return refused(BMP_NOT_OPENED, open_failure(read_error != 0 ? read_error : EIO));
    if (too_large) return bad_file(too_large_reason());
    return decode_bmp_with_reason(bytes, image);
}

int load_bmp(Text file_name, Image* image) { return load_bmp_with_reason(std::move(file_name), image).code; }
