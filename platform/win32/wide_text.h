#pragma once
// Text between the platform's UTF-8 and Windows' UTF-16. Internal to the Win32 platform.

#include <string>

// UTF-8 text in UTF-16; bytes that are no UTF-8 are taken in the ANSI code page, which is what
// the program's own argv[0] comes in.
std::wstring wide_text(const std::string& text);
