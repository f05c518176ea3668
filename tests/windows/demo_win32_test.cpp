// lightdemo.exe as Windows users start it: from Explorer, with no console and no standard
// streams, where its messages come in a message box; with a stream to write to; and copied to
// a name that the ANSI code page cannot hold. Each case runs the program in a folder of its own.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The build's files, by the Wine drive (Z:) that holds the whole Unix tree.
std::wstring build_file(const std::wstring& relative) {
    std::wstring path = L"Z:" + std::wstring(LIGHTDEMO_BINARY_DIR, LIGHTDEMO_BINARY_DIR + sizeof LIGHTDEMO_BINARY_DIR - 1) + L"/" + relative;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring text_of(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

constexpr wchar_t MESSAGE_BOX_CLASS[] = L"#32770";
constexpr wchar_t DEMO_WINDOW_CLASS[] = L"lightdemo screen";

// A copy of the program in a temporary folder, started there as Explorer or a console would.
class DemoProcess : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"lightdemo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        ASSERT_NE(CreateDirectoryW(folder_.c_str(), nullptr), 0);
    }
    void TearDown() override {
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, INFINITE);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (output_ != nullptr) CloseHandle(output_);
        for (const std::wstring& file : files_) DeleteFileW(file.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    void copy_program(const std::wstring& name, bool with_picture) {
        files_.push_back(folder_ + L"\\" + name);
        ASSERT_NE(CopyFileW(build_file(L"demo/lightdemo.exe").c_str(), files_.back().c_str(), FALSE), 0) << GetLastError();
        if (with_picture) {
            files_.push_back(folder_ + L"\\ow.bmp");
            ASSERT_NE(CopyFileW(build_file(L"ow.bmp").c_str(), files_.back().c_str(), FALSE), 0) << GetLastError();
        }
    }

    // As Explorer starts a program: no console, no standard handles.
    void start_detached(const std::wstring& name, const std::wstring& arguments) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        start(name, arguments, startup, FALSE, DETACHED_PROCESS);
    }
    // With standard output and error going to a file, as a redirection in a console gives them.
    void start_with_output_file(const std::wstring& name, const std::wstring& arguments) {
        files_.push_back(folder_ + L"\\output.txt");
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        output_ = CreateFileW(files_.back().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(output_, INVALID_HANDLE_VALUE);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output_;
        startup.hStdError = output_;
        start(name, arguments, startup, TRUE, DETACHED_PROCESS);
    }
    void start(const std::wstring& name, const std::wstring& arguments, STARTUPINFOW& startup, BOOL inherit, DWORD flags) {
        const std::wstring program = folder_ + L"\\" + name;
        std::wstring command = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        ASSERT_NE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, inherit, flags, nullptr, folder_.c_str(), &startup,
                                 &process_),
                  0)
            << GetLastError();
    }

    // The program's visible top-level window of `window_class`, once it has one; null when the
    // program ends first or none comes within a minute.
    HWND wait_for_window(const wchar_t* window_class) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (HWND found = window_of_class(window_class); found != nullptr) return found;
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0 || std::chrono::steady_clock::now() > give_up) return nullptr;
            Sleep(5);
        }
    }
    HWND window_of_class(const wchar_t* window_class) {
        struct Search {
            DWORD process;
            const wchar_t* window_class;
            HWND found;
        } search{process_.dwProcessId, window_class, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* search = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process != search->process || IsWindowVisible(window) == 0 || class_of(window) != search->window_class) return TRUE;
                search->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The texts of the message box's static controls: its message, and nothing for its icon.
    static std::vector<std::wstring> box_texts(HWND box) {
        std::vector<std::wstring> texts;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM data) -> BOOL {
                if (class_of(child) == L"Static" && GetWindowTextLengthW(child) > 0) reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text_of(child));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
        return texts;
    }

    // The exit code, once the program has ended (within a minute); −1 when it has not.
    int exit_code() {
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

    // Escape, held, ends the demo; the code it exits with, −1 when it does not within a minute.
    // A change of activation releases every key (the message box closing gives one), so
    // Escape goes down again until the program has ended.
    int end_with_escape(HWND window) {
        for (int attempt = 0; attempt < 60; ++attempt) {
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1 | 0x01 << 16);
            if (WaitForSingleObject(process_.hProcess, 1000) == WAIT_OBJECT_0) return exit_code();
        }
        return -1;
    }

    std::wstring folder_;
    std::vector<std::wstring> files_;
    PROCESS_INFORMATION process_{};
    HANDLE output_ = nullptr;
};

// Without a console or a stream, every message the program gives comes in a box titled with its
// name; the exit code is the one of every build.
struct BoxCase {
    const wchar_t* arguments;
    bool with_picture;
    const wchar_t* message;
    bool demo_runs;  // after the box: the demo's window, until Escape
    int exit_code;
};

class DemoWithoutConsole : public DemoProcess, public testing::WithParamInterface<BoxCase> {};

TEST_P(DemoWithoutConsole, GivesItsMessageInABox) {
    const BoxCase& row = GetParam();
    copy_program(L"lightdemo.exe", row.with_picture);
    start_detached(L"lightdemo.exe", row.arguments);

    HWND box = wait_for_window(MESSAGE_BOX_CLASS);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(text_of(box), L"lightdemo");
    EXPECT_EQ(box_texts(box), std::vector<std::wstring>{row.message});
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program waits for the box";
    ASSERT_NE(PostMessageW(box, WM_COMMAND, IDOK, 0), 0);
    if (row.demo_runs) {
        HWND window = wait_for_window(DEMO_WINDOW_CLASS);
        ASSERT_NE(window, nullptr) << "no demo after the box";
        EXPECT_EQ(end_with_escape(window), row.exit_code);
    } else {
        EXPECT_EQ(exit_code(), row.exit_code);
    }
}

std::string case_name(const testing::TestParamInfo<BoxCase>& info) {
    constexpr const char* NAMES[] = {"MissingPicture", "Version", "UnknownArgument"};
    return NAMES[info.index];
}

INSTANTIATE_TEST_SUITE_P(Messages, DemoWithoutConsole,
                         testing::Values(BoxCase{L"", false, L"lightdemo: ow.bmp: no such file; the background stays magenta", true, 0},
                                         BoxCase{L"--version", true, L"lightdemo 1.0.0", false, 0},
                                         BoxCase{L"--bogus", true,
                                                 L"lightdemo: unknown argument '--bogus'; usage: lightdemo [--help | -h | --version]", false, 2}),
                         case_name);

// Given a stream, the program writes its message there, the same line as every build's, and
// shows no box.
TEST_F(DemoProcess, WithAStreamTheMessageIsWrittenThere) {
    copy_program(L"lightdemo.exe", false);
    start_with_output_file(L"lightdemo.exe", L"");
    HWND window = wait_for_window(DEMO_WINDOW_CLASS);
    ASSERT_NE(window, nullptr) << "no demo window";
    // The line is written once the window is open; then it is there in whole, or not at all.
    const std::string line = "lightdemo: ow.bmp: no such file; the background stays magenta\r\n";
    std::string written;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (written.size() < line.size() && std::chrono::steady_clock::now() < give_up && window_of_class(MESSAGE_BOX_CLASS) == nullptr) {
        Sleep(5);
        HANDLE file = CreateFileW(files_.back().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        char bytes[256] = {};
        DWORD read = 0;
        ReadFile(file, bytes, sizeof bytes, &read, nullptr);
        CloseHandle(file);
        written.assign(bytes, read);
    }
    EXPECT_EQ(written, line);
    EXPECT_EQ(window_of_class(MESSAGE_BOX_CLASS), nullptr) << "a message box as well";
    EXPECT_EQ(end_with_escape(window), 0);
}

// The title comes from the .exe's name as Windows has it, less its extension: also a name the
// ANSI code page cannot hold, which argv[0] gets with question marks.
class DemoUnderAnotherName : public DemoProcess, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(DemoUnderAnotherName, HasThatNameAsItsTitle) {
    const std::wstring name = GetParam();
    copy_program(name + L".exe", true);
    start_detached(name + L".exe", L"");
    HWND window = wait_for_window(DEMO_WINDOW_CLASS);
    ASSERT_NE(window, nullptr) << "no demo window";
    EXPECT_EQ(text_of(window), name);
    EXPECT_EQ(window_of_class(MESSAGE_BOX_CLASS), nullptr) << "a message with the picture there";
    EXPECT_EQ(end_with_escape(window), 0);
}

std::string name_case(const testing::TestParamInfo<const wchar_t*>& info) {
    constexpr const char* NAMES[] = {"Latin", "Japanese"};
    return NAMES[info.index];
}

INSTANTIATE_TEST_SUITE_P(Titles, DemoUnderAnotherName, testing::Values(L"lichtdem\u00F6", L"\u5149\u306E\u30C7\u30E2"), name_case);

}  // namespace
