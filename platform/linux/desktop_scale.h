#pragma once
// How many window pixels a screen pixel takes on a scaled Linux desktop: the largest whole number
// that the desktop's scale asks for and the work area holds, so that every pixel stays a sharp
// square (1.5 would blur). Internal to the platform layer: what any X side of the Linux build
// reads of the desktop's scale, with no window system's headers in it, so tests read it as a
// table.

// The whole scale the desktop asks for: GDK_SCALE where it is set to a whole number of 1 or more
// (`gdk_scale`, the variable's value or null), else the X resource Xft.dpi over 96, rounded down
// (`resources`, the X server's resource string or null), which GNOME and KDE set at 200 % to 192.
// 1 when neither says more.
int desktop_scale_asked(const char* gdk_scale, const char* resources);

// The edges that the window manager draws around a window, in window pixels: 0 all round
// without one, or where it does not say.
struct WindowFrame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The largest scale up to `asked` at which a window of width × height screen pixels, with its
// frame, fits a work area of area_width × area_height; at least 1.
int window_scale(int asked, int width, int height, const WindowFrame& frame, int area_width, int area_height);

// Where, along one axis, the outer edge of a window goes that takes `outer` pixels with its
// frame: centred on `centre`, then moved as little as keeps it inside the work area's
// [area_start, area_start + area_size); at area_start when it is larger than the area.
int place_in_area(int centre, int outer, int area_start, int area_size);
