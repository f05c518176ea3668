// Messages on the standard streams, for the systems whose programs always have them: Linux, and
// the page, which shows them in the browser's console. CMake picks this folder for them.

#include "platform/user_message.h"

#include <cstdio>

void show_user_message(MessageStream stream, const std::string& text) {
    std::fputs(text.c_str(), stream == MessageStream::output ? stdout : stderr);
}
