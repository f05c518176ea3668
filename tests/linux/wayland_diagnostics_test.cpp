// What the Wayland side says when it cannot have its compositor: one line each, naming the
// socket and the system's error, the interface and code of a protocol error, and libwayland's
// own complaint inside the program's line rather than before it.

#include "platform/wayland/diagnostics.h"

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <thread>

#include "testing/demo_program.h"
#include "testing/temp_folder.h"

namespace {

TEST(WaylandDiagnostics, TheSocketNamedIsWhereLibwaylandLooks) {
    struct Case {
        const char* socket;
        const char* display;
        const char* runtime;
        const char* named;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/run/user/7", "/run/user/7/wayland-0"},
        {nullptr, "wayland-1", "/run/user/7", "/run/user/7/wayland-1"},
        {nullptr, "", "/run/user/7", "/run/user/7/wayland-0"},
        {nullptr, "/tmp/compositor", nullptr, "/tmp/compositor"},
        {nullptr, "wayland-1", nullptr, "wayland-1 (with XDG_RUNTIME_DIR unset)"},
        {"5", "wayland-1", "/run/user/7", "the descriptor WAYLAND_SOCKET=5"},
    };
    for (const Case& c : cases) EXPECT_EQ(wayland_socket_name(c.socket, c.display, c.runtime), c.named);
}

int lines_in(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The program failed with one line on standard error that begins with `start` and holds each of
// `parts`: libwayland's own account comes inside that line, not on one of its own.
void expect_one_line_failure(const FinishedProgram& run, const std::string& start, std::initializer_list<const char*> parts) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(lines_in(run.err), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with(start)) << run.err;
    for (const char* part : parts) EXPECT_NE(run.err.find(part), std::string::npos) << "no \"" << part << "\" in " << run.err;
}

TEST(WaylandDiagnostics, AFailedConnectNamesTheSocketAndTheErrorInOneLine) {
    const TempFolder runtime("wayland-diagnostics-");
    const FinishedProgram missing = run_demo_without_display(
        {}, {"LIGHTDEMO_WINDOW=wayland", "XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=nobody-here"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "lightdemo: cannot open the window: no Wayland window: no Wayland compositor answers at " + runtime.path().string() +
                               "/nobody-here (No such file or directory)\n");

    // libwayland's own line about the runtime folder becomes part of the program's.
    expect_one_line_failure(run_demo_without_display({}, {"LIGHTDEMO_WINDOW=wayland", "WAYLAND_DISPLAY=nobody-here"}),
                            "lightdemo: cannot open the window: no Wayland window: no Wayland compositor answers at nobody-here (with "
                            "XDG_RUNTIME_DIR unset)",
                            {"; libwayland: error: XDG_RUNTIME_DIR"});
}

// A compositor of the test's own whose wl_compositor answers the bind with a protocol error.
class ErringCompositor {
public:
    static constexpr std::uint32_t CODE = 7;

    explicit ErringCompositor(const std::string& socket) {
        // The client it refuses hangs up, which is no news here.
        wl_log_set_handler_server([](const char*, va_list) {});
        display_ = wl_display_create();
        wl_global_create(display_, &wl_compositor_interface, 4, nullptr, [](wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
            wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
            wl_resource_post_error(resource, CODE, "the test's compositor refuses every client");
        });
        added_ = wl_display_add_socket(display_, socket.c_str()) == 0;
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                wl_event_loop_dispatch(loop, 50);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~ErringCompositor() {
        stop_ = true;
        thread_.join();
        wl_display_destroy(display_);
    }
    bool added() const { return added_; }

private:
    wl_display* display_ = nullptr;
    bool added_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(WaylandDiagnostics, AProtocolErrorNamesItsInterfaceAndCode) {
    const TempFolder runtime("wayland-diagnostics-");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const ErringCompositor compositor("erring");
    ASSERT_TRUE(compositor.added());
    // The program's line names the interface and the code, then gives libwayland's own account.
    expect_one_line_failure(
        run_demo_without_display({}, {"LIGHTDEMO_WINDOW=wayland", "XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=erring"}),
        "lightdemo: cannot open the window: no Wayland window: the Wayland compositor ended the connection for a protocol error: "
        "wl_compositor object ",
        {", code 7; libwayland: wl_compositor@", "the test's compositor refuses every client"});
}

}  // namespace
