#pragma once
// The running program's own name, as Windows has it. Internal to the Win32 platform.

#include <string>

// The file name of the program's .exe less its extension ("lichtdemö" for
// C:\Spiele\lichtdemö.exe), from GetModuleFileNameW: the ANSI argv[0] cannot hold every name.
// Empty when Windows does not tell.
std::wstring module_name();

// UTF-8 text in UTF-16; bytes that are no UTF-8 are taken in the ANSI code page, which is what
// the program's own argv[0] comes in.
std::wstring wide_text(const std::string& text);
