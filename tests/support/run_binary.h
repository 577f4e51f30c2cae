// Runs the built quillo binary for end-to-end tests.
#pragma once

#include <gtest/gtest.h>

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

// The moment most end-to-end runs see: Monday 22 January 1996, 14:05:09.
constexpr char kTestMoment[] = "1996-01-22 14:05:09";
// One run in `dir` (its working directory, and its Location unless the
// test's configuration says otherwise) with the clock frozen at `when`;
// as the user nobody when `unprivileged` (see RunOptions).
RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& when = kTestMoment,
                bool unprivileged = false);

// The program RunQuillo and ExecQuillo start: the built one, or the one
// that QUILLO_TEST_PROGRAM names, which takes the same words (a launcher:
// scripts/test-windows runs the suite against quillo.exe under wine).
const std::string& TestedProgram();
// True when that program is the Windows one (QUILLO_TEST_PROGRAM_HOST is
// "windows"): its CR LF line ends reach the tests as LF.
bool TestsWindowsProgram();

// The environment that freezes the clock of a program started with it at
// `when` ("1996-01-22 14:05:09"): the clock library of the build's own
// architecture preloaded, with the sanitizer runtime told that this is
// fine. The first call checks that a run of the built program with it
// shows the frozen date; the test fails, every call, when the library is
// missing or the clock did not freeze.
std::vector<std::string> FrozenClockEnv(const std::string& when);

// True when the built program is a cross build that only its emulator can
// run: there is no binfmt_misc, so a shell, tmux or an exec of its path
// cannot start it; RunQuillo and ExecQuillo start it through the emulator.
bool RunsUnderEmulator();
// Turns the words and environment that start a program of the built kind
// (the built program, a copy, the packed one) into those that start it
// under the emulator of a cross build; natively they stay as they are.
void ThroughLauncher(std::vector<std::string>& words, std::vector<std::string>& env);
// Skips a test that starts the program in a way the emulator cannot
// follow, saying which.
#define QUILLO_SKIP_UNDER_EMULATOR(how)                                                                  \
  if (RunsUnderEmulator())                                                                              \
  GTEST_SKIP() << "the cross-built quillo runs only under its emulator, and " how " cannot start it " \
                  "(no binfmt_misc)"
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// The names in `dir`, sorted, without "." and "..".
std::vector<std::string> DirectoryNames(const std::string& dir);
// In a forked child: becomes the built quillo (under its emulator in a
// cross build) with `args`, in `dir` (also
// its QUILLO_HOME, LANG=C), with `env` added to its environment; the
// child's standard files are the caller's to set first.
[[noreturn]] void ExecQuillo(const std::vector<std::string>& args, const std::string& dir,
                             const std::vector<std::string>& env = {});
