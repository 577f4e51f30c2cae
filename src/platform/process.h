// The host's process services: the command line, the program's own
// directory, and ending the process.
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace host {

// The number of argument words after the program name.
int ArgCount();
// Argument `n`: 0 is the program's own full path; beyond the count, empty.
ShortString Arg(int n);
// The directory that holds the configuration file and the error log, with
// its trailing separator; empty when the host cannot tell.
ShortString ProgramDirectory();
// An argument, or a name made from one, as the screen shows it and the log
// records it: the host's text in the screen's code page, a character the
// code page lacks as '?'. The file system always gets the text as typed.
ShortString ShownText(const ShortString& host_text);

// One line of a message the program shows after its alert tone (controls,
// rules and box characters already left out). Where the screen may go
// unseen, the host also writes it on the error output, so that a script's
// user still learns what went wrong.
void MessageLine(const ShortString& line);
// False on a host whose screen is always seen (DOS): the toolkit then keeps
// no copy of its messages at all.
bool CopiesMessages();
// A variable could not be set in the shell's environment: where no shell
// block was given, the host says, beside the message, how to give one.
void ShellVariableNotSet();

// Ends the process with `code` (the host keeps its low eight bits) after
// the exit handlers: terminal or screen finished, shell environment written.
[[noreturn]] void Exit(int32_t code);
// As Exit, and writes `line` and a line end on the error output after the
// screen is finished (the run-time error line).
[[noreturn]] void ExitWithErrorLine(int32_t code, const ShortString& line);

}  // namespace host
