/*
 * Finds a window's scale and position in three steps: the scale the desktop settings ask for, that
 * scale lowered until the framed window fits the work area, and a start along one axis. A setting
 * that does not parse counts as absent, so the next source decides, and at last 1. The functions
 * keep no state between calls.
 */
#include "platform/linux/desktop_scale.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The most any of these may ask for: a 8K screen at 400 % is 4.
constexpr int MOST_SCALE = 8;

// A whole number of 1 or more, and nothing after it but spaces; 0 otherwise.
int whole_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    // Three characters at most keep the value within 999, so the sum below cannot overflow; "0002"
    // gives 0.
    if (text.empty() || text.size() > 3) return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Xft.dpi's value in the resource string, as a real; 0 when it has none that reads as one.
double xft_dpi(std::string_view resources) {
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        constexpr std::string_view NAME = "Xft.dpi:";
        // The first line that starts with the name decides, even when its value is unreadable.
        if (line.substr(0, NAME.size()) != NAME) continue;
        line.remove_prefix(NAME.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Digits and one dot at most, as xrdb writes it.
        std::size_t digits = 0;
        while (digits < line.size() && digits < 12 && ((line[digits] >= '0' && line[digits] <= '9') || line[digits] == '.')) ++digits;
        const std::string number(line.substr(0, digits));
        if (line.substr(digits).find_first_not_of(" \t\r") != std::string_view::npos) return 0;
        char* after = nullptr;
        const double dpi = std::strtod(number.c_str(), &after);
        // strtod must use up every character taken: "96.0.1" stops at its second dot and gives 0.
        return digits > 0 && after == number.c_str() + number.size() && dpi > 0 && dpi < 10000 ? dpi : 0;
    }
    return 0;
}

}  // namespace

int desktop_scale_asked(const char* gdk_scale, const char* resources) {
    if (gdk_scale != nullptr) {
        // A readable 1 also wins over Xft.dpi; "0" or "1.5" gives 0 here and falls through to it.
        if (const int scale = whole_number(gdk_scale); scale >= 1) return std::min(scale, MOST_SCALE);
    }
    if (resources != nullptr) {
        if (const double dpi = xft_dpi(resources); dpi >= 96) return std::min(static_cast<int>(dpi / 96), MOST_SCALE);
    }
    return 1;
}

int window_scale(int asked, int width, int height, const WindowFrame& frame, int area_width, int area_height) {
    const long frame_width = static_cast<long>(frame.left) + frame.right;
    const long frame_height = static_cast<long>(frame.top) + frame.bottom;
    int scale = std::clamp(asked, 1, MOST_SCALE);
    // For 640 × 400 asked at 3, a frame of 10 × 40 and an area of 1920 × 1080, 1930 is too wide,
    // while 1290 × 840 fits, so 2. Scale 1 is returned even if it does not fit.
    while (scale > 1 && (static_cast<long>(width) * scale + frame_width > area_width ||
                         static_cast<long>(height) * scale + frame_height > area_height)) {
        --scale;
    }
    return scale;
}

int place_in_area(int centre, int outer, int area_start, int area_size) {
    const long start = static_cast<long>(centre) - outer / 2;
    const long last_start = static_cast<long>(area_start) + area_size - outer;
    // Must come before the clamp, which needs its lower bound no greater than its upper.
    if (last_start < area_start) return area_start;
    return static_cast<int>(std::clamp<long>(start, area_start, last_start));
}
