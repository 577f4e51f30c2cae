// The POSIX host's own entry points, used by main and the tests.
#pragma once

#include <cstdint>
#include <string>

// host::Exit and host::ExitWithErrorLine end the run by throwing this;
// main (or a test) catches it, finishes the host and returns the code.
struct ExitRequest {
  int32_t code;
  std::string error_line;
};

// Takes the command line and prepares the host (terminal, memory image).
void PosixStart(int argc, char** argv);
// The exit handlers: the screen finished (terminal restored or transcript
// written), the shell's environment block written back; false when the
// block could not be written back.
bool PosixFinish();
// After the run-time error line: one line for people naming the file
// whose operation failed, the system's reason and, for a file in Location,
// how to move Location. Nothing when no file operation failed.
void ReportFileFailure();
// Writes the usage or the version when the only argument is --help or
// --version and gives the exit code; -1 for every other command line.
int AnswerUnixOption(int argc, char** argv);
