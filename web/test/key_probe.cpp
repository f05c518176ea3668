// The key probe of the key contract's cases (tests/key_contract.txt) on the page: opens the
// window and answers the page's questions on the program's thread, one at a time: whether the
// key of a PC code is held, and what was typed. Between questions it looks at no key and ends
// no pass, so that what it answers is what the keyboard gives a program that has not looked;
// it only draws its name, which every window cycle then copies: the page paints a frame after
// each cycle, which is how the tests count cycles.

#include <emscripten.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

constexpr char NAME[] = "key probe";

// The questions, as the tests number them (key_contract_run.js).
enum Question { ask_held = 1, ask_typed = 2, ask_end = 3 };

std::atomic<int> question{0};
std::atomic<int> question_code{0};
std::atomic<unsigned> asked{0};
std::atomic<unsigned> answered{0};
// Written before `answered` is stored, read by the page once it has loaded it.
std::string answer;

// The typed keys, oldest first, each as the hex of its bytes, separated by spaces; the queue
// is then empty.
std::string typed_keys() {
    std::string keys;
    for (Text key = read_key(); !key.empty(); key = read_key()) {
        if (!keys.empty()) keys += ' ';
        for (const char byte : key.bytes()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
            keys += hex;
        }
    }
    return keys;
}

}  // namespace

extern "C" {

// Asks question `kind` (of PC code `code`, for ask_held); returns the number of the ask, which
// lightdemo_probe_answered reaches once lightdemo_probe_answer holds the answer.
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_probe_ask(int kind, int code) {
    question.store(kind);
    question_code.store(code);
    return asked.fetch_add(1) + 1;
}
EMSCRIPTEN_KEEPALIVE unsigned lightdemo_probe_answered() { return answered.load(); }
EMSCRIPTEN_KEEPALIVE const char* lightdemo_probe_answer() { return answer.c_str(); }

}  // extern "C"

int main(int argc, char** argv) {
    start_program(argc, argv);
    if (!open_screen(800, 600, 32)) end_program(1);
    for (;;) {
        const unsigned ask = asked.load();
        if (ask == answered.load()) {
            // Takes the screen lock by itself, so that the window cycles run, and marks lines
            // without ending a pass, as unlock_screen would.
            draw_text(nullptr, 8, 8, literal_text(NAME, sizeof NAME - 1));
            continue;
        }
        switch (question.load()) {
        case ask_held: answer = key_down(question_code.load()) != 0 ? "yes" : "no"; break;
        case ask_typed: answer = typed_keys(); break;
        case ask_end: end_program(0);
        default: answer = "unknown question"; break;
        }
        answered.store(ask);
    }
}
