#pragma once
// What put_image and draw_text share: finding the image to draw on, rounding and clipping the
// drawing's place, and whether it is drawn now or recorded. Internal to the platform layer.

#include <cstdint>
#include <optional>

#include "platform/drawing/draw_rows.h"
#include "platform/drawing/screen_target.h"
#include "platform/image.h"

// The image a drawing operation works on. For a null target that is the screen: the lock is
// taken for the operation's length unless the calling thread already holds it, and the lines
// the operation marks are brought to the window.
class DrawTarget {
public:
    explicit DrawTarget(Image* target);
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    // Null when there is nothing to draw on (no screen, or not an image).
    Image* image() const { return image_; }
    // The part on image() of a width × height drawing with its top-left at (x, y), which round
    // to the nearest integer, halves away from zero. Empty when none of it is on the image, or
    // when x or y is not a number.
    std::optional<DrawArea> clip(double x, double y, std::int64_t width, std::int64_t height) const;
    // True when the drawing goes onto the screen that the caller has locked, and is therefore
    // recorded to run at the unlock (recorded_drawing.h). When false, whatever the thread has
    // recorded has run already, so the drawing can touch any pixels at once.
    bool records() const { return records_; }
    // Marks rows first..last (already clipped to the image) as changed; only the screen cares.
    void mark_lines(int first, int last);

private:
    Image* image_ = nullptr;
    bool records_ = false;
    std::optional<ScreenLockScope> screen_lock_;  // held while drawing on the screen
};

// Drawing positions beyond this are off every image, so rounding clamps to it and the
// arithmetic after it cannot overflow.
inline constexpr std::int64_t FAR_OFF_IMAGE = std::int64_t{1} << 40;

// Rounds a drawing coordinate to the nearest integer, halves away from zero, clamped to
// ±FAR_OFF_IMAGE. False for a value that is not a number.
bool round_coordinate(double value, std::int64_t& rounded);
