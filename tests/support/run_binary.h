// Runs the built quillo binary for end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

struct RunResult {
  int status = -1;        // exit status
  std::string out;        // standard output (the transcript)
  std::string err;        // standard error
};

struct RunOptions {
  std::vector<std::string> args;        // words after the program name
  std::vector<std::string> env;         // NAME=value added to a clean environment (PATH, LANG=C,
                                        // QUILLO_HOME=the run's directory unless given)
  std::string input;                    // standard input
  std::string faketime;                 // a frozen clock, "1996-01-22 14:05:09"; empty for the real one
  std::string directory;                // working directory; empty for a fresh temporary one,
                                        // removed after the run
  std::string binary;                   // path of the binary; empty for the built one
  bool unprivileged = false;            // run as the user nobody when the tests run as root, so that
                                        // file permissions (chmod 000) hold; the program runs from a
                                        // copy that user can reach, the directory must be open to it
};

RunResult RunQuillo(const RunOptions& options);

// The environment that freezes the clock of a program started with it at
// `when` ("1996-01-22 14:05:09"): the clock library preloaded, with the
// sanitizer runtime told that this is fine; empty when it is not installed.
std::vector<std::string> FrozenClockEnv(const std::string& when);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// The names in `dir`, sorted, without "." and "..".
std::vector<std::string> DirectoryNames(const std::string& dir);
// In a forked child: becomes the built quillo with `args`, in `dir` (also
// its QUILLO_HOME, LANG=C), with `env` added to its environment; the
// child's standard files are the caller's to set first.
[[noreturn]] void ExecQuillo(const std::vector<std::string>& args, const std::string& dir,
                             const std::vector<std::string>& env = {});
