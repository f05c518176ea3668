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
    // std::round takes halves away from zero and is exact, unlike floor(value + 0.5).
    rounded = static_cast<std::int64_t>(std::round(std::clamp(value, -limit, limit)));
    return true;
}
