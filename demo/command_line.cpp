/*
 * Works in two steps: read_command_line turns the arguments into a CommandLine without printing or
 * exiting, and handle_command_line then acts on it. An unknown argument goes through shown first,
 * so that its error stays on one line. The name and version macros must be string literals, since
 * USAGE is joined from them at compile time.
 */
#include "demo/command_line.h"

#include <cstdio>
#include <string_view>

#include "platform/program.h"
#include "platform/user_message.h"

namespace {

constexpr char NAME[] = LIGHTDEMO_NAME;
constexpr char VERSION[] = LIGHTDEMO_VERSION;
constexpr char USAGE[] = "usage: " LIGHTDEMO_NAME " [--help | -h | --version]";

// Starts with a newline because read_command_line puts USAGE and its own newline in front, which
// leaves one blank line between them.
constexpr char HELP[] =
    "\n"
    "An 800 x 600 window: a background picture lit by two soft point lights, one white that\n"
    "stays put and one, red at first, that the keys move and change. The top-left corner shows\n"
    "the frame rate and the light's intensity, falloff and position.\n"
    "\n"
    "Keys:\n"
    "  Arrow keys           move the light 10 pixels per frame\n"
    "  Home                 bring it back to the top-left corner\n"
    "  Page Up, Page Down   intensity up or down by 10\n"
    "  A, Z                 falloff up (smaller glow) or down (wider glow) by 0.1\n"
    "  Space                switch the light on or off\n"
    "  Enter                next colour\n"
    "  Escape               quit\n"
    "\n"
    "The picture is the file ow.bmp in the working directory: a Windows BMP of 1, 4, 8, 24 or\n"
    "32 bits per pixel, uncompressed, or of 32 bits with bit fields. When it cannot be used, one\n"
    "line on standard error says why, and magenta shows where no picture is.\n"
    "\n"
#ifdef LIGHTDEMO_PACKAGED_PICTURE
    "The installed command lightdemo starts the program in the folder of its picture,\n"
    LIGHTDEMO_PACKAGED_PICTURE " from the package, PREFIX/share/lightdemo/ow.bmp when\n"
    "installed under PREFIX or unpacked there from the archive.\n"
    "\n"
#endif
    "Options:\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the name and version and exit\n";

// The argument as it can be shown on one line: control bytes, and the quote, as escapes.
std::string shown(std::string_view argument) {
    std::string text = "'";
    for (const char c : argument) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and count as
        // below 0x20. Unsigned, it passes through unchanged, so UTF-8 text stays readable.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so typed text cannot pass for an escape: a real newline
        // shows as \x0A, while a typed \x0A shows as \x5Cx0A.
        if (byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\') {
            // Room for four characters and the terminating null, as in \x1B.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text + "'";
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine answer;
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return answer;
    bool help = false;
    // Every argument is looked at first, so a mistyped one is reported even beside --help.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument != "--version") {
            // Stops at the first unknown argument and leaves out empty, even when --help came
            // before it.
            answer.run = false;
            answer.exit_code = 2;
            answer.err = std::string(NAME) + ": unknown argument " + shown(argument) + "; " + USAGE + "\n";
            return answer;
        }
    }
    // Here there was at least one argument and each was known, so exit_code keeps its default 0.
    // Help wins over --version in either order.
    answer.run = false;
    // The platform adds the variables it reads, where its system has any.
    const std::string environment = program_environment_help();
    answer.out = help ? std::string(USAGE) + "\n" + HELP + (environment.empty() ? "" : "\n" + environment)
                      : std::string(NAME) + " " + VERSION + "\n";
    return answer;
}

void handle_command_line(int argc, char** argv) {
    const CommandLine answer = read_command_line(argc, argv);
    if (answer.run) return;
    // Just one of the two texts is filled in: out for help or version, err for an unknown
    // argument.
    show_user_message(MessageStream::output, answer.out);
    show_user_message(MessageStream::error, answer.err);
    // run_demo goes straight on to start the platform, so it relies on this call not returning.
    end_program(answer.exit_code);
}
