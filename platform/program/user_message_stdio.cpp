// Messages on the standard streams, for every system whose programs always have them; the
// Windows build has its own (win32/user_message_win32.cpp) in place of this one.

#include "platform/user_message.h"

#include <cstdio>

void show_user_message(MessageStream stream, const std::string& text) {
    std::fputs(text.c_str(), stream == MessageStream::output ? stdout : stderr);
}
