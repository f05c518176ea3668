#pragma once
// The background picture: read once at start-up, with one line on standard error when it cannot
// be used whole. The run goes on either way, magenta wherever no picture pixel was written.

#include <string>

#include "platform/bmp.h"
#include "platform/image.h"

// The line for a load of `file_name` that ended with `result`, without its newline; empty when
// the picture was read whole. `program` starts the line, as in the demo's other messages.
std::string background_message(const std::string& program, const std::string& file_name, const BmpResult& result);

// Loads `file_name` into `background` as load_bmp does and prints background_message's line, if
// any, on standard error.
void load_background(const char* file_name, Image* background);
