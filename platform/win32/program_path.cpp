#include "platform/system/system.h"
#include "platform/program.h"
#include "platform/win32/wide_text.h"

#include "platform/win32/api.h"

namespace {

std::string utf8_text(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

// The .exe's own path, from GetModuleFileNameW: the ANSI argv[0] cannot hold every name
// ("lichtdemö" for C:\Spiele\lichtdemö.exe). argv[0] where Windows does not tell.
std::string running_program_path(int argc, char** argv) {
    // The path may be longer than MAX_PATH; a full buffer means it was cut.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0 || path.size() >= 32768) break;
        if (length < path.size()) {
            path.resize(length);
            if (std::string utf8 = utf8_text(path); !utf8.empty()) return utf8;
            break;
        }
        path.resize(path.size() * 2);
    }
    return argc >= 1 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
}

// Windows names folders with either slash.
std::string_view folder_separators() { return "/\\"; }

std::wstring wide_text(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    UINT code_page = CP_UTF8;
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        code_page = CP_ACP;
        length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    }
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
    return wide;
}

// One window system, and no variable of the program's own that chooses among them.
std::string program_environment_help() { return ""; }
