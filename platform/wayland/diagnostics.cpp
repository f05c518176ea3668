/*
 * Keeps libwayland's log messages in a mutex-guarded list and words connection failures as single
 * lines. Messages reach the list once route_wayland_log has installed the handler. From there they
 * leave by one of two ways, and whichever runs first empties the list: a failure function appends
 * them to its line, or say_wayland_log shows them one by one.
 */
#include "platform/wayland/diagnostics.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/program.h"
#include "platform/user_message.h"

namespace {

// libwayland calls its log handler from whichever thread it runs on.
std::mutex log_mutex;
std::vector<std::string> held_log;

std::string without_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void log_handler(const char* format, va_list arguments) {
    char text[512];
    // Cuts a message at 511 characters and its NUL. The formatting needs no lock, as the buffer is
    // the call's own.
    std::vsnprintf(text, sizeof text, format, arguments);
    std::lock_guard guard(log_mutex);
    // A library that goes on and on must not make the program's memory grow.
    if (held_log.size() < 16) held_log.push_back(without_line_end(text));
}

// What libwayland said, for the end of a failure's line, and then nothing.
std::string take_held_log() {
    std::lock_guard guard(log_mutex);
    std::string said;
    // Only the first message brings the prefix: "a" and "b" become "; libwayland: a; b", and an
    // empty list adds nothing.
    for (const std::string& line : held_log) said += (said.empty() ? "; libwayland: " : "; ") + line;
    held_log.clear();
    return said;
}

std::string display_error(wl_display* display) {
    const int error = wl_display_get_error(display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t object = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &object);
        return std::string("the Wayland compositor ended the connection for a protocol error: ") +
               (interface != nullptr ? interface->name : "an unknown interface") + " object " + std::to_string(object) + ", code " +
               std::to_string(code);
    }
    // No error recorded, or a closed or reset socket, all mean that the other end went away, so
    // strerror would add nothing.
    if (error == 0 || error == EPIPE || error == ECONNRESET) return "the Wayland compositor hung up";
    return std::string("the connection to the Wayland compositor failed (") + std::strerror(error) + ")";
}


}  // namespace

// An empty variable counts as unset. With no socket, "wayland-1" and "/run/user/1000" give
// "/run/user/1000/wayland-1".
std::string wayland_socket_name(const char* wayland_socket, const char* wayland_display, const char* runtime_dir) {
    if (wayland_socket != nullptr && *wayland_socket != '\0') return std::string("the descriptor WAYLAND_SOCKET=") + wayland_socket;
    const std::string display = wayland_display != nullptr && *wayland_display != '\0' ? wayland_display : "wayland-0";
    // front() needs a character, and the fallback to wayland-0 ensures one.
    if (display.front() == '/') return display;
    if (runtime_dir == nullptr || *runtime_dir == '\0') return display + " (with XDG_RUNTIME_DIR unset)";
    return std::string(runtime_dir) + "/" + display;
}

std::string connect_failure(int error) {
    std::string failure = "no Wayland compositor answers at " +
                          wayland_socket_name(std::getenv("WAYLAND_SOCKET"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")) +
                          " (" + std::strerror(error) + ")";
    return failure + take_held_log();
}

std::string display_failure(wl_display* display) { return display_error(display) + take_held_log(); }

void route_wayland_log() { wl_log_set_handler_client(log_handler); }

void say_wayland_log() {
    std::vector<std::string> said;
    {
        // The lock covers the swap alone, so a thread that logs does not wait while the messages
        // are shown.
        std::lock_guard guard(log_mutex);
        said.swap(held_log);
    }
    for (const std::string& line : said) show_user_message(MessageStream::error, program_title() + ": Wayland: " + line + "\n");
}
