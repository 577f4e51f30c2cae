// The program's messages for the host's error output: the lines written
// from the alert tone (or the start of the fatal error report) to the end
// of the message, each handed to the host without its controls, rules and
// box characters.
#pragma once

#include "text/short_string.h"

// From now on every line written to the screen is also a message line.
void StartMessageCopy();
// Hands on the line still open and stops copying.
void EndMessageCopy();
// One whole message of one line.
void WriteMessageLine(const ShortString& text);

// The text of a message line as the host gets it: controls dropped, blanks
// and box characters trimmed at both ends; empty for a rule, a box edge or
// a blank line.
ShortString MessageLineText(const ShortString& written);

namespace toolkit {
// For the screen: text written while copying; `line_end` closes the line.
void CopyWritten(const ShortString& text, bool line_end);
}  // namespace toolkit
