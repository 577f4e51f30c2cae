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
// transcript or the block could not be written (a disk write error).
bool PosixFinish();
