// The scale a Linux desktop asks of the window, and the one its work area holds.

#include "platform/sdl/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

// The expected scale is the dpi divided by 96 and rounded down, never below 1: 191.9 gives 1, 288
// gives 3, 72 still gives 1. An oversized dpi is capped, but an oversized GDK_SCALE is rejected
// like any other malformed value.
TEST(DesktopScale, WholeScalesFromGdkScaleOrXftDpi) {
    const struct {
        const char* gdk_scale;
        const char* resources;
        int asked;
    } cases[] = {
        {nullptr, nullptr, 1},
        {nullptr, "", 1},
        {nullptr, "Xft.dpi:\t96\n", 1},
        {nullptr, "Xft.dpi:\t144\n", 1},  // 1.5 would blur
        {nullptr, "Xft.dpi:\t191.9\n", 1},
        {nullptr, "Xft.dpi:\t192\n", 2},
        {nullptr, "Xft.dpi: 288", 3},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {nullptr, "Xft.dpi:\t72\n", 1},
        {nullptr, "Xft.dpi:\tlarge\n", 1},
        {nullptr, "Xft.dpi:\t-192\n", 1},
        {nullptr, "Xft.dpi:\t192x\n", 1},
        {nullptr, "Xft.dpix:\t192\n", 1},
        {nullptr, "Xft.dpi:\t9999\n", 8},  // at most 8
        {"2", nullptr, 2},
        {"2", "Xft.dpi:\t96\n", 2},  // GDK_SCALE wins
        {"1", "Xft.dpi:\t192\n", 1},
        {"3 ", nullptr, 3},
        {"0", "Xft.dpi:\t192\n", 2},  // not a scale: the resources decide
        {"1.5", nullptr, 1},
        {"-2", nullptr, 1},
        {"", nullptr, 1},
        {"9999", nullptr, 1},
    };
    // Null prints as a word, so a failure tells an unset input from an empty one.
    for (const auto& each : cases) {
        EXPECT_EQ(desktop_scale_asked(each.gdk_scale, each.resources), each.asked)
            << "GDK_SCALE " << (each.gdk_scale ? each.gdk_scale : "unset") << ", resources " << (each.resources ? each.resources : "none");
    }
}

// Both sides must fit: scale 2 needs 1600 by 1200, and one pixel less in either drops it to 1. At
// 2399 by 1800 a request for 3 falls back to 2. An empty area or a request below 1 still yields 1.
TEST(DesktopScale, TheLargestThatTheWorkAreaHolds) {
    const struct {
        int asked, area_width, area_height, scale;
    } cases[] = {
        {1, 1600, 1200, 1}, {2, 1600, 1200, 2}, {2, 1599, 1200, 1}, {2, 1600, 1199, 1}, {3, 2400, 1800, 3},
        {3, 2399, 1800, 2}, {2, 800, 600, 1},   {2, 0, 0, 1},       {0, 3840, 2160, 1}, {-4, 3840, 2160, 1},
    };
    // The areas above are tied to this 800 by 600 unscaled size.
    for (const auto& each : cases) {
        EXPECT_EQ(window_scale(each.asked, 800, 600, each.area_width, each.area_height), each.scale)
            << "asked " << each.asked << " in " << each.area_width << " x " << each.area_height;
    }
}

}  // namespace
