// The keyboard's contract (tests/key_contract.txt) through each desktop side's real input: the
// built demo and the key probe in a real X window with keys from XTEST, on weston nested in the
// tests' Xvfb with keys from weston's seat, and, where the Linux build is told of a Windows
// build, that build's programs under Wine with the key messages Wine makes of XTEST's keys.
// Each case of the table is a test of each side, run in a session and a program of its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/demo_scene.h"
#include "testing/demo_window.h"
#include "testing/key_contract.h"
#include "testing/key_probe_frame.h"
#include "testing/temp_folder.h"
#include "testing/weston_session.h"
#include "testing/x11_session.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

// gtest names a case's test by the case's name; its parameter, printed, is where it is.
void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << "tests/key_contract.txt line " << key_case.line; }

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = DEMO_WIDTH;
constexpr int HEIGHT = DEMO_HEIGHT;
constexpr int OVERLAY_BOTTOM = DemoWindowTest::OVERLAY_BOTTOM;
constexpr auto LIMIT = std::chrono::seconds(60);
// The frame-rate line changes every second while passes run, so an overlay that stays the same
// for this long belongs to a demo that waits.
constexpr auto STILL_FOR = std::chrono::milliseconds(1200);

const KeyContract& contract() {
    static const KeyContract read = read_key_contract(LIGHTDEMO_SOURCE_DIR "/tests/key_contract.txt");
    return read;
}


// Writes a script that runs its `lines`, then becomes `command`: the path, or empty when it could
// not be written.
std::string write_script(const fs::path& script, const std::string& lines, const std::vector<std::string>& command) {
    std::ofstream file(script);
    file << "#!/bin/sh\n" << lines << "exec";
    for (const std::string& word : command) file << ' ' << shell_quoted(word);
    file << '\n';
    file.close();
    if (!file || chmod(script.c_str(), 0700) != 0) return "";
    return script.string();
}

// The probe's standard input and output: two FIFOs, which a script of the case's own connects
// the program to before it becomes it, so that the program keeps the process id the test finds
// its window by.
class ProbeChannel {
public:
    explicit ProbeChannel(const fs::path& folder) : in_path_(folder / "in"), out_path_(folder / "out") {
        if (mkfifo(in_path_.c_str(), 0600) != 0 || mkfifo(out_path_.c_str(), 0600) != 0) return;
        // Read and write, so that neither open waits for the program and no read sees an end.
        in_ = open(in_path_.c_str(), O_RDWR | O_CLOEXEC);
        out_ = open(out_path_.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~ProbeChannel() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
    }
    ProbeChannel(const ProbeChannel&) = delete;
    ProbeChannel& operator=(const ProbeChannel&) = delete;

    bool ready() const { return in_ >= 0 && out_ >= 0; }

    // The script's line that gives it this channel as its standard input and output.
    std::string redirections() const { return "exec <" + shell_quoted(in_path_.string()) + " >" + shell_quoted(out_path_.string()) + "\n"; }

    bool send(const std::string& line) const {
        const std::string text = line + "\n";
        return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The program's answer to `command`, one line; none when it gave none within `limit`.
    std::optional<std::string> ask(const std::string& command, std::chrono::seconds limit) {
        if (!send(command)) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string answer = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!answer.empty() && answer.back() == '\r') answer.pop_back();
                return answer;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            pollfd readable{out_, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    fs::path in_path_;
    fs::path out_path_;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// Whether the overlay's pixels, as `overlay` gives them, stay the same for STILL_FOR within the
// limit.
bool overlay_keeps_still(const std::function<std::vector<std::uint32_t>()>& overlay) {
    const auto deadline = std::chrono::steady_clock::now() + LIMIT;
    std::vector<std::uint32_t> last = overlay();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::uint32_t> now = overlay();
        if (now.empty() || now != last) {
            last = std::move(now);
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= STILL_FOR) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint32_t> probe_frame() {
    std::vector<std::uint32_t> frame;
    for (int y = 0; y < KEY_PROBE_HEIGHT; ++y) {
        for (int x = 0; x < KEY_PROBE_WIDTH; ++x) frame.push_back(key_probe_pixel(x, y));
    }
    return frame;
}

// What every side shares: the scenes, the probe's channel, the keys as xdotool sends them
// through XTEST to the X server that the side's window (or compositor) takes its keys from.
class SideBase : public KeySide {
public:
    SideBase() : background_(read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp")) {}

    bool press(const std::string& key) override { return xdotool({"keydown", key}) && wait_until_server_has(key, true); }
    bool release(const std::string& key) override { return xdotool({"keyup", key}) && wait_until_server_has(key, false); }
    bool tap(const std::vector<std::string>& keys) override {
        std::vector<std::string> arguments = {"key", "--delay", "0"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return xdotool(arguments);
    }
    std::optional<std::string> ask(const std::string& command) override {
        if (!probe_) return std::nullopt;
        return probe_->ask(command, std::chrono::seconds(30));
    }
    int wait_for_exit(std::chrono::seconds limit) override { return x().wait_for_exit(pid_, limit); }
    int end() override {
        if (pid_ <= 0) return -1;
        if (x().has_ended(pid_)) return wait_for_exit(std::chrono::seconds(0));
        if (program_ == KeyProgram::probe) {
            if (!probe_->send("quit")) return -1;
            return wait_for_exit(LIMIT);
        }
        if (!make_active()) return -1;
        return x().hold_key_until_exit(pid_, "Escape", LIMIT);
    }
    std::string report() override { return x().report(pid_); }

protected:
    virtual X11Session& x() = 0;
    // Whether the scenes can be worked out: the build has made the demo's picture.
    bool has_background() const { return background_.size() == static_cast<std::size_t>(WIDTH) * HEIGHT; }
    // Gives the window (or the compositor's) the X input focus the keys go to.
    virtual bool make_active() = 0;

    bool xdotool(const std::vector<std::string>& arguments) { return x().xdotool(arguments); }

    // The script that starts `command` for the case: as it is for the demo, with the probe's
    // channel for the probe.
    std::string start_script(KeyProgram program, const std::vector<std::string>& command) {
        program_ = program;
        std::string lines;
        if (program == KeyProgram::probe) {
            probe_ = std::make_unique<ProbeChannel>(folder_.path());
            if (!probe_->ready()) return "";
            lines = probe_->redirections();
        }
        return write_script(folder_.path() / "start.sh", lines, command);
    }

    std::vector<std::uint32_t> first_frame(KeyProgram program) const {
        return program == KeyProgram::demo ? lit_scene(background_, 0xFF0000) : probe_frame();
    }
    int first_compared_row(KeyProgram program) const { return program == KeyProgram::demo ? OVERLAY_BOTTOM : 0; }

    // Waits until the X server holds `key` (an X keysym name) down or up as `down` says. XTEST's
    // keys join the server's input queue, which it may take in after a request of another client
    // that came later: a change of focus must not overtake the keys sent before it.
    bool wait_until_server_has(const std::string& key, bool down) {
        Display* display = XOpenDisplay(x().display().c_str());
        if (display == nullptr) return false;
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
        bool reached = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (code != 0 && !reached && std::chrono::steady_clock::now() < deadline) {
            char keys[32] = {};
            XQueryKeymap(display, keys);
            reached = ((keys[code / 8] >> (code % 8)) & 1) == (down ? 1 : 0);
            if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XCloseDisplay(display);
        return reached;
    }

    // Sends `window` a KeyRelease of `key` (an X keysym name) as the server would.
    bool send_key_release(unsigned long window, const std::string& key) {
        Display* display = XOpenDisplay(x().display().c_str());
        if (display == nullptr) return false;
        XEvent event{};
        event.xkey.type = KeyRelease;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
        event.xkey.same_screen = True;
        const bool sent = event.xkey.keycode != 0 && XSendEvent(display, window, False, KeyReleaseMask, &event) != 0;
        XSync(display, False);
        XCloseDisplay(display);
        return sent;
    }

    std::vector<std::uint32_t> background_;
    TempFolder folder_{"lightdemo_keys_"};
    std::unique_ptr<ProbeChannel> probe_;
    KeyProgram program_ = KeyProgram::demo;
    pid_t pid_ = -1;
};

// A program's own window on the X server: the SDL window on X, or the Win32 window Wine makes.
class XWindowSide : public SideBase {
public:
    bool take_activation_away() override { return x_.focus_another_window(); }
    bool give_activation_back() override { return make_active(); }
    bool press_close_button() override { return x().send_close_request(window_); }
    bool wait_until_waiting() override {
        return overlay_keeps_still([this] {
            int width = 0;
            int height = 0;
            std::vector<std::uint32_t> pixels = x_.capture(window_, width, height);
            if (width != WIDTH || height != HEIGHT) return std::vector<std::uint32_t>();
            pixels.resize(static_cast<std::size_t>(WIDTH) * OVERLAY_BOTTOM);
            return pixels;
        });
    }
    int wait_until_shows(std::optional<std::uint32_t> colour) override {
        return x_.wait_until_shown(window_, lit_scene(background_, colour), WIDTH, HEIGHT, std::chrono::seconds(30), OVERLAY_BOTTOM);
    }

protected:
    X11Session& x() override { return x_; }
    bool make_active() override { return x_.focus(window_); }

    // Starts the script of `command` and waits until its window shows `program`'s first frame.
    bool start_command(KeyProgram program, const std::vector<std::string>& command, const std::string& directory) {
        if (!x_.started() || !has_background()) return false;
        const std::string script = start_script(program, command);
        if (script.empty()) return false;
        pid_ = x_.start_program(script, directory);
        if (pid_ <= 0) return false;
        window_ = x_.wait_for_program_window(pid_, std::chrono::seconds(90));
        if (window_ == 0 || !x_.focus(window_)) return false;
        return x_.wait_until_shown(window_, first_frame(program), WIDTH, HEIGHT, std::chrono::seconds(30),
                                   first_compared_row(program)) == 0;
    }

    X11Session x_;
    unsigned long window_ = 0;
};

class XSide : public XWindowSide {
public:
    bool start(KeyProgram program) override {
        const std::string path = program == KeyProgram::demo ? LIGHTDEMO_BINARY_DIR "/demo/lightdemo" : LIGHTDEMO_BINARY_DIR "/tests/key_probe";
        return start_command(program, {path}, LIGHTDEMO_BINARY_DIR);
    }
};

#ifdef LIGHTDEMO_WINDOWS_BUILD_DIR
// The Windows build's programs under Wine, each case in a copy of that build's prefix with a
// Wine server of its own: programs of one server share one desktop, where the window in front
// takes the keyboard of every other.
class WineSide : public XWindowSide {
public:
    ~WineSide() override {
        if (pid_ > 0) x_.wait_for_exit(pid_, std::chrono::seconds(0));
        if (copied_) std::system(("bash " + shell_quoted(wine_run_) + " --stop " + shell_quoted(prefix_.string())).c_str());
    }
    bool start(KeyProgram program) override {
        const fs::path build = LIGHTDEMO_WINDOWS_BUILD_DIR;
        copied_ = std::system(("bash " + shell_quoted(wine_run_) + " --copy " + shell_quoted((build / "wine-prefix").string()) + " " + shell_quoted(prefix_.string())).c_str()) == 0;
        if (!copied_) return false;
        const std::string exe = program == KeyProgram::demo ? "demo/lightdemo.exe" : "tests/windows/key_probe.exe";
        return start_command(program, {"bash", wine_run_, prefix_.string(), exe}, build.string());
    }
    // The X focus back, and the window clicked, as a user gives a window the keyboard again:
    // Wine does not make its window active again when it regains X's focus alone.
    bool give_activation_back() override {
        return make_active() && xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(WIDTH / 2),
                                         std::to_string(HEIGHT / 2), "click", "1"});
    }

private:
    const std::string wine_run_ = LIGHTDEMO_SOURCE_DIR "/tools/wine-run.sh";
    const fs::path prefix_ = folder_.path() / "prefix";
    bool copied_ = false;
};
#endif

// The program's surface on weston nested in X: found in weston's window by the frame it shows;
// its keys are XTEST's into weston's window, which weston's seat gives the focused surface.
class WaylandSide : public SideBase {
public:
    bool start(KeyProgram program) override {
        if (!weston_.started() || !has_background()) return false;
        const std::string path = program == KeyProgram::demo ? LIGHTDEMO_BINARY_DIR "/demo/lightdemo" : LIGHTDEMO_BINARY_DIR "/tests/key_probe";
        const std::string script = start_script(program, {path});
        if (script.empty()) return false;
        pid_ = weston_.start_program(script, LIGHTDEMO_BINARY_DIR);
        if (pid_ <= 0) return false;
        place_ = weston_.wait_until_found(first_frame(program), WIDTH, HEIGHT, first_compared_row(program), LIMIT);
        return place_.found();
    }
    // A key let go while weston's window has lost X's focus reaches the other window, and weston
    // would go on holding it, as its X backend learns of no key but its own window's, and drop the
    // next press of it. A compositor on a real seat sees every key; so weston is told of the
    // release, as its own window's event, while no surface of its has the keyboard.
    bool release(const std::string& key) override {
        return SideBase::release(key) && (!away_ || send_key_release(weston_.window(), key));
    }
    // weston's window loses X's focus to another window, and weston takes the keyboard from the
    // surface.
    bool take_activation_away() override {
        away_ = weston_.x().focus_another_window();
        return away_;
    }
    // Back to weston, and the surface clicked, as a user gives a window the keyboard again:
    // weston does not always hand it back when its own window regains X's focus.
    bool give_activation_back() override {
        away_ = false;
        return make_active() &&
               xdotool({"mousemove", std::to_string(place_.x + WIDTH / 2), std::to_string(place_.y + HEIGHT / 2), "click", "1"}) &&
               weston_.pointer_to_corner();
    }
    // The close button of the frame libdecor draws (weston draws none), at the right of the
    // title bar above the surface's top-right corner.
    bool press_close_button() override {
        return xdotool({"mousemove", std::to_string(place_.x + WIDTH - 17), std::to_string(place_.y - 12), "sleep", "0.2", "click", "1"}) &&
               weston_.pointer_to_corner();
    }
    bool wait_until_waiting() override {
        return overlay_keeps_still([this] { return weston_.surface_rows(place_, WIDTH, 0, OVERLAY_BOTTOM); });
    }
    int wait_until_shows(std::optional<std::uint32_t> colour) override {
        return weston_.wait_until_shown(place_, lit_scene(background_, colour), WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(30));
    }
    std::string report() override { return weston_.report(pid_); }

protected:
    X11Session& x() override { return weston_.x(); }
    bool make_active() override { return weston_.x().focus(weston_.window()); }

private:
    WestonSession weston_;
    SurfacePlace place_;
    bool away_ = false;
};

// A case's name as gtest names a test: its words run together, each capitalised.
std::string test_name(const testing::TestParamInfo<KeyCase>& info) {
    std::string name;
    bool word_start = true;
    for (const char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return name;
}

template <typename Side>
class KeyContractOn : public testing::TestWithParam<KeyCase> {
protected:
    void run() {
        Side side;
        run_key_case(GetParam(), side);
    }
};

// The table must read for its cases to run; a line it cannot read fails here, named.
TEST(KeyContractTable, Reads) { EXPECT_EQ(contract().error, ""); }

using KeyContractOnX = KeyContractOn<XSide>;
TEST_P(KeyContractOnX, Holds) { run(); }
INSTANTIATE_TEST_SUITE_P(Table, KeyContractOnX, testing::ValuesIn(contract().cases), test_name);

using KeyContractOnWayland = KeyContractOn<WaylandSide>;
TEST_P(KeyContractOnWayland, Holds) { run(); }
INSTANTIATE_TEST_SUITE_P(Table, KeyContractOnWayland, testing::ValuesIn(contract().cases), test_name);

#ifdef LIGHTDEMO_WINDOWS_BUILD_DIR
using KeyContractUnderWine = KeyContractOn<WineSide>;
TEST_P(KeyContractUnderWine, Holds) { run(); }
INSTANTIATE_TEST_SUITE_P(Table, KeyContractUnderWine, testing::ValuesIn(contract().cases), test_name);
#endif

}  // namespace
