// The error output's copy of a message line, as every host writes it:
// the program's name, a colon and the line in UTF-8, so that it reads as
// any Unix tool's complaint.
#pragma once

#include <cstdint>
#include <string>

#include "text/short_string.h"

// "quillo: " and `line` (code page text) in UTF-8, without a line end:
// the host's error line adds it.
std::string ErrorOutputLine(uint16_t code_page, const ShortString& line);
// UTF-8 text with every control character (C0, DEL, C1) and every byte
// that is no part of a UTF-8 character shown as '?': a name, an
// environment value or a system message in it cannot move the cursor,
// retitle the window or clear the user's terminal.
std::string ControlsShownAsQuestionMarks(const std::string& text);
