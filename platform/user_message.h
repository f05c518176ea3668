#pragma once
// Messages for the person who started the program: a usage line, the help, a version, or why
// something failed.

#include <string>

enum class MessageStream {
    output,  // what was asked for (--help, --version)
    error,   // why something failed, or cannot be done as asked
};

// Shows `text` (whole lines, each ending in a newline) to the user: as it is on standard output
// or standard error, or, where the system gives the program nowhere to write it (a Windows
// program started from Explorer rather than from a console), in a message box titled with the
// program's name, which waits for the user.
void show_user_message(MessageStream stream, const std::string& text);
