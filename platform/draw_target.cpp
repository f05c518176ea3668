#include "platform/draw_target.h"

#include <algorithm>
#include <cmath>

DrawTarget::DrawTarget(Image* target) {
    if (target != nullptr) {
        if (is_valid_image(target)) image_ = target;
        return;
    }
    screen_lock_.emplace();
    if (screen_lock_->screen_open()) {
        image_ = locked_screen_image();
    } else {
        screen_lock_.reset();
    }
}

void DrawTarget::mark_lines(int first, int last) {
    if (screen_lock_) mark_locked_screen_lines(first, last);
}

bool round_coordinate(double value, std::int64_t& rounded) {
    if (std::isnan(value)) return false;
    const auto limit = static_cast<double>(FAR_OFF_IMAGE);
    // Halves away from zero, exactly: the fraction left by trunc is exact, where floor(value + 0.5)
    // rounds the sum first and takes 0.49999999999999994 to 1. MinGW's std::round is that sum.
    const double clamped = std::clamp(value, -limit, limit);
    double whole = std::trunc(clamped);
    if (std::fabs(clamped - whole) >= 0.5) whole += std::copysign(1.0, clamped);
    rounded = static_cast<std::int64_t>(whole);
    return true;
}
