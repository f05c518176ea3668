#include "testing/weston_session.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

constexpr char SOCKET[] = "lightdemo-test";
constexpr char WESTON_CLASS[] = "Weston Compositor";
constexpr auto LOOK_PERIOD = std::chrono::milliseconds(50);
// X's screen is this much wider and taller than weston's window, so that the pointer can leave
// the window and come in again: weston follows the pointer only once it has entered.
constexpr int SCREEN_MARGIN = 16;

bool is_uniform(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels) {
        if (pixel != pixels.front()) return false;
    }
    return true;
}

// Screen pixels of `expected` from `first_row` down that the capture does not show at `place`,
// each a scale × scale square of one colour; −1 when the surface does not fit in the capture.
int differing_pixels(const std::vector<std::uint32_t>& shown, int shown_width, int shown_height, SurfacePlace place,
                     const std::vector<std::uint32_t>& expected, int width, int height, int first_row, int scale,
                     bool stop_at_first) {
    if (place.x < 0 || place.y < 0 || place.x + width * scale > shown_width || place.y + height * scale > shown_height) return -1;
    int differing = 0;
    for (int row = first_row; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::uint32_t want = expected[static_cast<std::size_t>(row) * width + column];
            bool same = true;
            for (int dy = 0; dy < scale && same; ++dy) {
                const std::uint32_t* line = shown.data() + static_cast<std::size_t>(place.y + row * scale + dy) * shown_width;
                for (int dx = 0; dx < scale && same; ++dx) same = line[place.x + column * scale + dx] == want;
            }
            if (!same) {
                ++differing;
                if (stop_at_first) return differing;
            }
        }
    }
    return differing;
}

}  // namespace

WestonSession::WestonSession(int scale, int width, int height, const std::string& shell)
    : x_(24, std::to_string(width * scale + SCREEN_MARGIN) + "x" + std::to_string(height * scale + SCREEN_MARGIN)),
      runtime_("weston-runtime-"),
      scale_(scale) {
    if (!x_.started()) {
        failure_ = "Xvfb did not start";
        return;
    }
    // Wayland's runtime folder is the user's alone.
    std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    ChildSetup setup;
    setup.argv = {"weston",
                  "--backend=x11-backend.so",
                  "--use-pixman",
                  std::string("--socket=") + SOCKET,
                  "--width=" + std::to_string(width),
                  "--height=" + std::to_string(height),
                  "--scale=" + std::to_string(scale),
                  // No blanking in the middle of a test, and none of the user's settings.
                  "--idle-time=0",
                  "--no-config",
                  "--log=" + (runtime_.path() / "weston.log").string()};
    if (!shell.empty()) setup.argv.push_back("--shell=" + shell);
    setup.environment = environment_without({"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "DISPLAY"});
    setup.environment.push_back("DISPLAY=" + x_.display());
    setup.environment.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
    setup.out = ChildOutput::discard;
    setup.err = ChildOutput::discard;
    weston_ = std::make_unique<ChildProcess>(std::move(setup));
    if (!weston_->started()) {
        failure_ = "weston did not start";
        return;
    }
    // Ready once its socket is there and its shell has painted its window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (weston_->has_ended()) {
            failure_ = "weston ended as it started";
            return;
        }
        const std::vector<unsigned long> windows = x_.windows_of_class(WESTON_CLASS);
        if (windows.size() == 1 && std::filesystem::exists(runtime_.path() / SOCKET)) {
            int shown_width = 0;
            int shown_height = 0;
            const std::vector<std::uint32_t> shown = x_.capture(windows.front(), shown_width, shown_height);
            // The kiosk shell paints no desktop: its window is ready once it shows anything.
            if (!shown.empty() && (!is_uniform(shown) || !shell.empty())) {
                window_ = windows.front();
                // weston draws the pointer over whatever is under it: it waits in the corner of
                // the shell's panel, where no window goes.
                width_ = shown_width;
                // X's focus is weston's before any program starts: when weston gains it, it gives
                // the keyboard back to the surface that had it when it lost it, which takes the
                // keyboard from a window that started in between.
                if (!x_.focus(window_)) failure_ = "weston's window did not take X's focus";
                if (!pointer_to_corner()) failure_ = "xdotool did not move the pointer";
                if (!failure_.empty()) window_ = 0;
                return;
            }
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    }
    failure_ = "weston's window did not show its desktop";
}

WestonSession::~WestonSession() { stop_compositor(); }

void WestonSession::stop_compositor() {
    if (!weston_ || !weston_->started() || weston_->waited()) return;
    kill(weston_->pid(), SIGTERM);
    // Killed outright when it outlasts this.
    weston_->wait(std::chrono::milliseconds(5000));
}

bool WestonSession::pointer_to_corner() {
    return x_.xdotool({"mousemove", std::to_string(width_ + SCREEN_MARGIN / 2), "0", "sleep", "0.1", "mousemove", std::to_string(width_ - 1), "0"});
}

std::string WestonSession::socket_path() const { return (runtime_.path() / SOCKET).string(); }

pid_t WestonSession::start_program(const std::string& program, const std::string& directory,
                                   const std::vector<std::string>& environment, ChildOutput err,
                                   const std::vector<std::string>& arguments) {
    std::vector<std::string> entries = {std::string("WAYLAND_DISPLAY=") + SOCKET, "XDG_RUNTIME_DIR=" + runtime_.path().string(),
                                        "DISPLAY", "WAYLAND_SOCKET"};
    entries.insert(entries.end(), environment.begin(), environment.end());
    return x_.start_program(program, directory, entries, arguments, err);
}

SurfacePlace WestonSession::wait_until_found(const std::vector<std::uint32_t>& expected, int width, int height, int first_row,
                                             std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::uint32_t anchor = expected[static_cast<std::size_t>(first_row) * width];
    do {
        int shown_width = 0;
        int shown_height = 0;
        const std::vector<std::uint32_t> shown = x_.capture(window_, shown_width, shown_height);
        // Every place the first pixel compared could be the surface's; the first that shows all
        // of it is.
        for (int y = 0; y + height * scale_ <= shown_height; ++y) {
            for (int x = 0; x + width * scale_ <= shown_width; ++x) {
                if (shown[static_cast<std::size_t>(y + first_row * scale_) * shown_width + x] != anchor) continue;
                const SurfacePlace place{x, y};
                if (differing_pixels(shown, shown_width, shown_height, place, expected, width, height, first_row, scale_, true) == 0) {
                    return place;
                }
            }
        }
        std::this_thread::sleep_for(LOOK_PERIOD);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

int WestonSession::wait_until_shown(SurfacePlace place, const std::vector<std::uint32_t>& expected, int width, int height,
                                    int first_row, std::chrono::seconds limit, int block) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int differing = -1;
    do {
        int shown_width = 0;
        int shown_height = 0;
        const std::vector<std::uint32_t> shown = x_.capture(window_, shown_width, shown_height);
        differing = differing_pixels(shown, shown_width, shown_height, place, expected, width, height, first_row,
                                     block != 0 ? block : scale_, false);
        if (differing == 0) return 0;
        std::this_thread::sleep_for(LOOK_PERIOD);
    } while (std::chrono::steady_clock::now() < deadline);
    return differing;
}

std::vector<std::uint32_t> WestonSession::surface_rows(SurfacePlace place, int width, int first, int end) {
    int shown_width = 0;
    int shown_height = 0;
    const std::vector<std::uint32_t> shown = x_.capture(window_, shown_width, shown_height);
    std::vector<std::uint32_t> rows;
    if (place.x < 0 || place.x + width * scale_ > shown_width || end * scale_ + place.y > shown_height) return rows;
    for (int y = place.y + first * scale_; y < place.y + end * scale_; ++y) {
        const auto start = shown.begin() + static_cast<std::ptrdiff_t>(y) * shown_width + place.x;
        rows.insert(rows.end(), start, start + width * scale_);
    }
    return rows;
}

std::string WestonSession::report(pid_t pid) {
    std::ostringstream text;
    text << x_.report(pid);
    std::ifstream log(runtime_.path() / "weston.log");
    const std::string written((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The end of weston's log says what it saw last.
    text << "; weston's log ends: " << (written.size() > 2000 ? written.substr(written.size() - 2000) : written);
    return text.str();
}
