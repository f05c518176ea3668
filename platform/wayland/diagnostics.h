#pragma once
// What the Wayland side says when the compositor cannot be reached or ends the connection, each
// in one line, and libwayland's own messages said as the program's. Internal to the Wayland
// side.

#include <string>

struct wl_display;

// Where wl_display_connect looks for the compositor, from the environment's values (null when
// unset): the handed-down descriptor of WAYLAND_SOCKET, else WAYLAND_DISPLAY (or wayland-0) as
// an absolute path or in XDG_RUNTIME_DIR.
std::string wayland_socket_name(const char* wayland_socket, const char* wayland_display, const char* runtime_dir);

// Why wl_display_connect failed with `error` (its errno), naming the socket it tried, and what
// libwayland said meanwhile.
std::string connect_failure(int error);

// Why the connection to `display` failed: a protocol error with the interface and the code the
// compositor gave, or the system's error on the socket; and what libwayland said meanwhile.
std::string display_failure(wl_display* display);

// From now on libwayland's messages are kept, to join the line of a failure that follows them
// (libwayland tells of a protocol error itself, too), or else to be said by
// say_wayland_log.
void route_wayland_log();
// Says what libwayland said since, each message as one line of the program's.
void say_wayland_log();
