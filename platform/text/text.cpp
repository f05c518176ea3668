/*
 * Builds text values from numbers and from other texts, and compares them. Each conversion or
 * concatenation writes into a std::string that the resulting Text then owns. When memory runs out
 * they return an empty Text instead of throwing, so a caller cannot tell that failure from an
 * empty result.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

Text Text::owning(std::string bytes) {
    Text text;
    text.owned_ = std::move(bytes);
    return text;
}

Text Text::borrowing(const char* chars, std::size_t length) {
    Text text;
    if (chars != nullptr) {
        text.borrowed_ = chars;
        text.borrowed_length_ = length;
    }
    return text;
}

std::string_view Text::bytes() const {
    // A null borrowed_ means the Text owns its bytes. The view lasts only as long as this Text,
    // even for owned bytes.
    if (borrowed_ != nullptr) return {borrowed_, borrowed_length_};
    return owned_;
}

Text literal_text(const char* chars, std::size_t length) { return Text::borrowing(chars, length); }

namespace {

template <typename Integer>
Text integer_text(Integer value) {
    // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so
    // result.ptr marks the end.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    try {
        return Text::owning(std::string(digits, result.ptr));
    } catch (const std::bad_alloc&) {
        return Text();
    }
}

// Fixed notation from the 16 significant digits and the decimal exponent of a value.
std::string fixed_from_digits(bool negative, const char* digits, int exponent) {
    std::string text = negative ? "-" : "";
    // For 0.1 or more the exponent is -1 and no zero is added after the point.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        text.append(digits, static_cast<std::size_t>(exponent) + 1);
        text += '.';
        text += digits + exponent + 1;
    }
    while (text.back() == '0') text.pop_back();
    // The point stopped the loop above, so 100 loses only its fraction zeros and keeps its own.
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string real_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Negative zero also compares equal to 0 and loses its sign.
    if (value == 0) return "0";

    // printf rounds correctly to 16 significant digits; the exponent it reports is that of the
    // rounded value, which decides between fixed and exponent notation.
    char scientific[40];
    // Without a sign the layout is fixed: a digit, the point, 15 digits, 'e' at index 17, and the
    // exponent's sign at 18.
    std::snprintf(scientific, sizeof scientific, "%.15e", std::fabs(value));
    char digits[17];
    digits[0] = scientific[0];
    for (int i = 0; i < 15; ++i) digits[i + 1] = scientific[i + 2];
    digits[16] = '\0';
    const int exponent = std::atoi(scientific + 18);
    const bool negative = value < 0;
    if (exponent >= -1 && exponent < 16) return fixed_from_digits(negative, digits, exponent);

    std::string mantissa = fixed_from_digits(negative, digits, 0);
    char exponent_text[8];
    // At least two exponent digits: 1.5e-7 has mantissa "1.5" and gets "e-07".
    std::snprintf(exponent_text, sizeof exponent_text, "e%+03d", exponent);
    return mantissa + exponent_text;
}

}  // namespace

Text int_to_text(std::int32_t value) { return integer_text(value); }
Text uint_to_text(std::uint32_t value) { return integer_text(value); }

Text real_to_text(double value) {
    try {
        return Text::owning(real_text(value));
    } catch (const std::bad_alloc&) {
        return Text();
    }
}

Text concat_text(Text a, Text b) {
    try {
        std::string joined;
        joined.reserve(a.size() + b.size());
        joined.append(a.bytes());
        joined.append(b.bytes());
        return Text::owning(std::move(joined));
    } catch (const std::bad_alloc&) {
        return Text();
    }
}

// Tells equality only; the 1 says nothing about order.
int compare_text(Text a, Text b) { return a.bytes() == b.bytes() ? 0 : 1; }
