/*
 * Derives the program's title from argv[0] once at the start and ends the process in a fixed
 * order: screen closed, test hook called, C streams flushed, exit.
 */
#include "platform/program.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/screen.h"
#include "platform/test_hooks.h"

namespace {

std::string title;

}  // namespace

void start_program(int argc, char** argv) {
    title.clear();
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    std::string_view name(argv[0]);
    // "./build/demo.exe" becomes "demo.exe" here and "demo" below; a name without a slash stays
    // whole.
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // A leading dot starts a hidden file's name, not an extension.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    title = std::string(name);
}

std::string program_title() { return title; }

void end_program(int code) {
    close_screen();
    if (const PlatformHooks hooks = platform_hooks(); hooks.end_process) hooks.end_process(code);
    std::fflush(nullptr);
    std::exit(code);
}
