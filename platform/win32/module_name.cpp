/*
 * Gets the program's bare name from its full path and widens narrow text to UTF-16; both functions
 * return an empty string on failure.
 */
#include "platform/win32/module_name.h"

#include "platform/win32/win32_api.h"

std::wstring module_name() {
    // The path may be longer than MAX_PATH; a full buffer means it was cut.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Doubling from 260 reaches 33280, the largest buffer tried before giving up.
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    // The folders go first, so a dot in a folder's name is not taken for the extension's.
    if (const auto slash = path.find_last_of(L"\\/"); slash != std::wstring::npos) path.erase(0, slash + 1);
    // A leading dot starts a hidden file's name, not an extension.
    if (const auto dot = path.find_last_of(L'.'); dot != std::wstring::npos && dot > 0) path.erase(dot);
    return path;
}

std::wstring wide_text(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    UINT code_page = CP_UTF8;
    // The flag makes malformed UTF-8 fail instead of being replaced, which triggers the fallback.
    // This call only measures; the given size leaves out the terminator.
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
