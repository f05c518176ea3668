// Messages of a Windows GUI program: it has standard streams only when whoever started it gave
// it some (a redirection, a pipe), and a console only when it attaches to its parent's. Started
// from Explorer it has neither, and the message goes to a message box.

#include "platform/win32/api.h"

#include <cstdio>

#include "platform/program.h"
#include "platform/user_message.h"
#include "platform/win32/wide_text.h"

namespace {

bool write_console(HANDLE console, const std::wstring& text) {
    DWORD written = 0;
    return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

// The console of the process that started this one, which a GUI program is not given by
// itself; null when there is none (Explorer, or a parent that is no console program).
HANDLE parent_console() {
    static HANDLE console = [] {
        if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) return HANDLE{nullptr};
        // Access denied: this process has a console already.
        const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        return output == INVALID_HANDLE_VALUE ? HANDLE{nullptr} : output;
    }();
    return console;
}

}  // namespace

void show_user_message(MessageStream stream, const std::string& text) {
    if (text.empty()) return;
    FILE* const file = stream == MessageStream::output ? stdout : stderr;
    const HANDLE handle = GetStdHandle(stream == MessageStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const bool has_handle = handle != nullptr && handle != INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    if (has_handle && GetConsoleMode(handle, &mode) != 0 && write_console(handle, wide_text(text))) return;
    const DWORD type = has_handle ? GetFileType(handle) : FILE_TYPE_UNKNOWN;
    // A file or a pipe gets the bytes as every other build writes them.
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
        std::fputs(text.c_str(), file);
        std::fflush(file);
        return;
    }
    if (const HANDLE console = parent_console(); console != nullptr && write_console(console, wide_text(text))) return;
    // A character device that is no console: NUL, which was asked for.
    if (type == FILE_TYPE_CHAR) {
        std::fputs(text.c_str(), file);
        std::fflush(file);
        return;
    }
    std::string shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    const std::wstring title = wide_text(program_title());
    MessageBoxW(nullptr, wide_text(shown).c_str(), title.c_str(),
                MB_OK | MB_SETFOREGROUND | (stream == MessageStream::error ? MB_ICONERROR : MB_ICONINFORMATION));
}
