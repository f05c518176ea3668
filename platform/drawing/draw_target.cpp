#include "platform/drawing/draw_target.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing_hooks.h"
#include "platform/drawing/recorded_drawing.h"

namespace {

// Whether this build records drawing on the locked screen (platform/CMakeLists.txt says where
// it does not).
constexpr bool SCREEN_DRAWING_RECORDED = LIGHTDEMO_DRAWING_RECORDED != 0;

}  // namespace

DrawTarget::DrawTarget(Image* target) {
    if (target != nullptr) {
        if (is_valid_image(target)) image_ = target;
    } else {
        screen_lock_.emplace();
        if (screen_lock_->screen_open()) {
            image_ = locked_screen_image();
            records_ = !screen_lock_->took_lock() && hooked_screen_drawing_recorded(SCREEN_DRAWING_RECORDED);
        } else {
            screen_lock_.reset();
        }
    }
    if (!records_) run_recorded_drawing();
}

std::optional<DrawArea> DrawTarget::clip(double x, double y, std::int64_t width, std::int64_t height) const {
    DrawArea area;
    if (!round_coordinate(x, area.left) || !round_coordinate(y, area.top)) return std::nullopt;
    // Positions are at most FAR_OFF_IMAGE away and sizes far below it, so none of this overflows.
    width = std::min(width, 4 * FAR_OFF_IMAGE);
    height = std::min(height, 4 * FAR_OFF_IMAGE);
    area.first_column = std::max<std::int64_t>(area.left, 0);
    area.end_column = std::min<std::int64_t>(area.left + width, image_->width);
    area.first_row = std::max<std::int64_t>(area.top, 0);
    area.end_row = std::min<std::int64_t>(area.top + height, image_->height);
    if (area.first_column >= area.end_column || area.first_row >= area.end_row) return std::nullopt;
    return area;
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
