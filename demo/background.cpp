/*
 * Loads the picture, turns the loader's result into at most one line of text, and prints that line
 * only when there is one, so a complete load stays silent.
 */
#include "demo/background.h"

#include <cstring>

#include "platform/program.h"
#include "platform/text.h"
#include "platform/user_message.h"

std::string background_message(const std::string& program, const std::string& file_name, const BmpResult& result) {
    if (result.code == BMP_DONE) return {};
    std::string line = program.empty() ? std::string() : program + ": ";
    line += file_name + ": " + result.reason;
    // The ending follows the row count, not the code: a load that stopped after 12 rows gets the
    // first wording.
    line += result.rows_written > 0 ? "; rows read are shown, the rest stays magenta" : "; the background stays magenta";
    return line;
}

void load_background(const char* file_name, Image* background) {
    const BmpResult result = load_bmp_with_reason(literal_text(file_name, std::strlen(file_name)), background);
    const std::string line = background_message(program_title(), file_name, result);
    if (!line.empty()) show_user_message(MessageStream::error, line + "\n");
}
