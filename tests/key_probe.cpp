// The key probe: a program of the tests, linked with the platform as the demo is, that opens the
// 800 x 600 screen, shows one frame (testing/key_probe_frame.h) and then answers commands on its
// standard input, one a line, each with one line on its standard output:
//
//   held N   "yes" when key_down(N) says the key of PC code N is held, else "no"
//   typed    every key read_key gives until it gives none, oldest first, each as the hex of its
//            bytes, separated by spaces; an empty line when none was typed
//   quit     ends the program with 0, as does the end of its input
//
// Anything else is answered "error: " and why. It finishes no pass of its own, so what it is
// asked is the only way it looks at the keys.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "testing/key_probe_frame.h"

namespace {

void show_the_frame() {
    const OwnedImage frame(create_image(KEY_PROBE_WIDTH, KEY_PROBE_HEIGHT));
    if (!frame) return;
    for (int y = 0; y < KEY_PROBE_HEIGHT; ++y) {
        std::uint32_t* row = image_row(frame.get(), y);
        for (int x = 0; x < KEY_PROBE_WIDTH; ++x) row[x] = 0xFF000000 | key_probe_pixel(x, y);
    }
    lock_screen();
    put_image(nullptr, 0, 0, frame.get(), BlitMode::copy);
    unlock_screen(-1, -1);
}

std::string typed_keys() {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string answer;
    for (Text key = read_key(); !key.empty(); key = read_key()) {
        if (!answer.empty()) answer += ' ';
        for (const char c : key.bytes()) {
            const auto byte = static_cast<unsigned char>(c);
            answer += HEX[byte >> 4];
            answer += HEX[byte & 15];
        }
    }
    return answer;
}

std::string answer_to(std::string_view command) {
    if (command == "typed") return typed_keys();
    if (command.starts_with("held ")) {
        const std::string_view number = command.substr(5);
        int code = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), code);
        if (error != std::errc() || end != number.data() + number.size() || code < 0 || code > 127) {
            return "error: held needs a PC code from 0 to 127";
        }
        return key_down(code) != 0 ? "yes" : "no";
    }
    return "error: unknown command \"" + std::string(command) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    start_program(argc, argv);
    if (!open_screen(KEY_PROBE_WIDTH, KEY_PROBE_HEIGHT, 32)) {
        std::cerr << "key_probe: cannot open the window: " << screen_failure_reason() << '\n';
        return 1;
    }
    show_the_frame();
    for (std::string command; std::getline(std::cin, command);) {
        if (!command.empty() && command.back() == '\r') command.pop_back();
        if (command == "quit") break;
        std::cout << answer_to(command) << std::endl;
    }
    end_program(0);
}
