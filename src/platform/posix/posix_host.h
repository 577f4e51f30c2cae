// The POSIX host's own entry points, used by main and the tests.
#pragma once

#include <cstdint>
#include <string>

// In the program, host::Exit and host::ExitWithErrorLine end the process
// through PosixEnd. In a test or a fuzz target (no PosixStart) they end
// the run by throwing this, which the caller catches.
struct ExitRequest {
  int32_t code;
  std::string error_line;
};

// Takes the command line and prepares the host (terminal, memory image).
void PosixStart(int argc, char** argv);
// The exit handlers: the screen finished (terminal restored or transcript
// written), the shell's environment block written back; false when the
// transcript or the block could not be written (a disk write error).
bool PosixFinish();
// Ends the process: the exit handlers (PosixFinish; a block that could not
// be written back makes the code 101), then `error_line` on standard error
// when it is not empty, then the exit with the code's low eight bits.
[[noreturn]] void PosixEnd(int32_t code, const std::string& error_line);
// After the run-time error line: one line for people naming the file
// whose operation failed, the system's reason and, for a file in Location,
// how to move Location. Nothing when no file operation failed.
void ReportFileFailure();
// Below the finished screen: one line for each file that the run split
// from its other hard links.
void ReportFileNotes();
// On a terminal, the line telling how to source the shell integration
// waits for the finished screen: written here, after PosixFinish, once.
void WritePendingHint();
// Writes the usage or the version when the only argument is --help or
// --version and gives the exit code; -1 for every other command line.
int AnswerUnixOption(int argc, char** argv);
