// The Windows host's own entry points, used by main.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The words after the program's name, in UTF-8. The C runtime split the
// command line (its rules are CommandLineToArgvW's but for the program's
// name), which spares loading the shell's DLL and with it the window
// system: a third of wine's start-up.
std::vector<std::string> CommandLineWords(int argc, wchar_t** argv);
// Takes the command line and prepares the host (console, memory image).
void WindowsStart(const std::vector<std::string>& words);
// The exit handlers: the screen finished (console left with the text, or
// the transcript written), the shell's block written back; false when the
// transcript or the block could not be written.
bool WindowsFinish();
// Ends the process: the exit handlers, then `error_line` and the line for
// people on standard error when it is not empty, then the exit with the
// code's low eight bits.
[[noreturn]] void WindowsEnd(int32_t code, const std::string& error_line);
// --help, --version and /?: the exit code; -1 for every other command line.
int AnswerOption(const std::vector<std::string>& words);
