// The scale a Linux desktop asks of the window, and the one its work area holds.

#include "platform/linux/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

// The scale is the DPI over 96 with the fraction dropped, so 191.9 still gives 1 and 288 gives 3.
// A DPI line that is negative, not a number or followed by stray characters counts for nothing,
// and the answer is then 1.
TEST(DesktopScale, WholeScalesFromGdkScaleOrXftDpi) {
    const struct {
        // A value that is no usable scale is passed over, not clamped: "9999" gives 1 here, while
        // a DPI of 9999 is held to 8.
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
    for (const auto& each : cases) {
        EXPECT_EQ(desktop_scale_asked(each.gdk_scale, each.resources), each.asked)
            << "GDK_SCALE " << (each.gdk_scale ? each.gdk_scale : "unset") << ", resources " << (each.resources ? each.resources : "none");
    }
}

TEST(DesktopScale, TheLargestThatTheWorkAreaHoldsWithTheFrame) {
    // The edges go left, right, top, bottom, in screen pixels that do not grow with the scale. At
    // scale 2 TITLE therefore needs 1600 + 1 + 1 by 1200 + 20 + 1, which is why 1602 and 1221 are
    // the smallest sizes that pass.
    constexpr WindowFrame NONE{};
    constexpr WindowFrame TITLE{1, 1, 20, 1};  // a title bar and thin edges
    const struct {
        int asked;
        WindowFrame frame;
        // The result never drops below 1, even for an empty area, a frame larger than the area or
        // an asked scale of 0 or less.
        int area_width, area_height, scale;
    } cases[] = {
        {1, NONE, 1600, 1200, 1},  {2, NONE, 1600, 1200, 2},  {2, NONE, 1599, 1200, 1},  {2, NONE, 1600, 1199, 1},
        {3, NONE, 2400, 1800, 3},  {3, NONE, 2399, 1800, 2},  {2, NONE, 800, 600, 1},    {2, NONE, 0, 0, 1},
        {0, NONE, 3840, 2160, 1},  {-4, NONE, 3840, 2160, 1},
        {2, TITLE, 1920, 1200, 1},  // 1600 x 1200 fits, its title bar not
        {2, TITLE, 1920, 1220, 1},  {2, TITLE, 1920, 1221, 2},  {2, TITLE, 1601, 1300, 1}, {2, TITLE, 1602, 1300, 2},
        {3, TITLE, 2560, 1600, 2},  {2, {1000, 1000, 1000, 1000}, 3840, 2160, 1},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(window_scale(each.asked, 800, 600, each.frame, each.area_width, each.area_height), each.scale)
            << "asked " << each.asked << " in " << each.area_width << " x " << each.area_height << " with a frame of "
            << each.frame.left << ", " << each.frame.right << ", " << each.frame.top << ", " << each.frame.bottom;
    }
}

// A window with its frame goes where it is centred, moved in as far as the work area needs.
TEST(DesktopScale, PlacedInsideTheWorkArea) {
    const struct {
        // One axis at a time. The start is centre - outer / 2, so 960 - 401 = 559, and 1900 - 401
        // = 1499 is pulled back to 1920 - 802 = 1118. When the window is larger than the area, the
        // area's start wins: 2000 in 1880 goes to 40.
        int centre, outer, area_start, area_size, placed;
    } cases[] = {
        {960, 802, 0, 1920, 559},    {960, 1920, 0, 1920, 0},   {100, 802, 0, 1920, 0},   {1900, 802, 0, 1920, 1118},
        {960, 802, 40, 1880, 559},   {50, 802, 40, 1880, 40},   {960, 2000, 40, 1880, 40}, {-5000, 100, -1920, 1920, -1920},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(place_in_area(each.centre, each.outer, each.area_start, each.area_size), each.placed)
            << each.outer << " centred on " << each.centre << " in " << each.area_start << " + " << each.area_size;
    }
}

}  // namespace
