#pragma once
// Text values: byte strings that the number conversions and concatenation produce.
//
// A Text either owns its bytes or wraps a constant (literal_text). Operations that take a Text
// by value consume it, so a temporary handed to them is released there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Text {
public:
    Text() = default;
    static Text owning(std::string bytes);
    static Text borrowing(const char* chars, std::size_t length);

    std::string_view bytes() const;
    std::size_t size() const { return bytes().size(); }
    bool empty() const { return size() == 0; }

private:
    std::string owned_;
    const char* borrowed_ = nullptr;
    std::size_t borrowed_length_ = 0;
};

// Wraps `length` constant bytes at `chars` without copying; they must outlive the Text.
Text literal_text(const char* chars, std::size_t length);

// Decimal digits, "-" before a negative value, no leading blank.
Text int_to_text(std::int32_t value);
Text uint_to_text(std::uint32_t value);

// 0 and magnitudes from 0.1 to below 10^16: fixed notation rounded to 16 significant digits,
// without trailing fraction zeros or a trailing point ("1", "1.1", "0.7000000000000001").
// Other magnitudes use an exponent ("1.5e-07", "1e+16"); "nan", "inf" and "-inf" otherwise.
Text real_to_text(double value);

// `a` followed by `b`.
Text concat_text(Text a, Text b);

// 0 when `a` and `b` are equal byte for byte, else non-zero.
int compare_text(Text a, Text b);
