// shell/quillo.sh sourced in real bash, zsh and dash (a POSIX sh): the quillo function builds
// the block file, runs the program and brings CDATE and CTIME back into the
// calling shell, byte for byte.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

constexpr char kMonday[] = "1996-01-22 14:05:09";
const char* const kShells[] = {"/bin/bash", "/bin/zsh", "/bin/dash"};

struct ShellRun {
  RunResult result;
  std::string dir;
};

// The clock is moved for the program alone, through a wrapper: preloaded
// into the shell and every command it starts, the clock library's shared
// semaphore fails now and then when many of them run at once.
std::string AtTime(const std::string& program, const std::string& when, const std::string& dir) {
  const std::string wrapper = dir + "/quillo-at-time";
  std::vector<std::string> env = FrozenClockEnv(when), words = {program};
  ThroughLauncher(words, env);
  std::string script = "#!/bin/sh\nexec env";
  for (const std::string& e : env) script += " '" + e + "'";
  for (const std::string& w : words) script += " '" + w + "'";
  WriteFile(wrapper, script + " \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  return wrapper;
}

// Runs `script` in `shell` after sourcing quillo.sh, with QUILLO_BIN set to
// `program` (the built binary unless given) and DIR to a fresh directory.
ShellRun RunShell(const char* shell, const std::string& script, const std::string& program = QUILLO_BINARY,
                  const std::string& when = kMonday, const std::vector<std::string>& env = {}) {
  ShellRun run;
  run.dir = MakeTempDir();
  WriteFile(run.dir + "/QUILLO.CFG", "");
  RunOptions options;
  options.binary = shell;
  options.args = {"-c", ". \"$QUILLO_SH\"\n" + script};
  options.directory = run.dir;
  options.env = {"QUILLO_SH="s + QUILLO_SOURCE_DIR + "/shell/quillo.sh", "QUILLO_BIN=" + AtTime(program, when, run.dir),
                 "DIR=" + run.dir, "TMPDIR=" + run.dir};
  for (const std::string& e : env) options.env.push_back(e);
  run.result = RunQuillo(options);
  return run;
}

// A stand-in for the program: keeps a copy of the block it was given and
// the block's name, then writes `new_block` (when given) and ends with 7.
std::string FakeProgram(const std::string& dir, const std::string& new_block, bool write) {
  const std::string path = dir + "/fake-quillo";
  WriteFile(dir + "/new-block", new_block);
  WriteFile(path, "#!/bin/sh\n"
                  "cp \"$QUILLO_SHELL_ENV\" \"$FAKE_DIR/seen-block\"\n"
                  "printf '%s' \"$QUILLO_SHELL_ENV\" > \"$FAKE_DIR/seen-name\"\n" +
                      std::string(write ? "cat \"$FAKE_DIR/new-block\" > \"$QUILLO_SHELL_ENV\"\n" : "") + "exit 7\n");
  chmod(path.c_str(), 0755);
  return path;
}

const char kShowBoth[] = "printf 'rc=%s date=<%s> time=<%s>\\n' \"$rc\" \"${CDATE-unset}\" \"${CTIME-unset}\"\n";

TEST(ShellIntegration, DatevarTimevarAndDtLeaveTheirVariables) {
  struct Case {
    const char* command;
    std::string expected;
  } cases[] = {{"DATEVAR", "rc=0 date=<01/22/96> time=<unset>\n"},
               {"TIMEVAR", "rc=0 date=<unset> time=<02:05 pm>\n"},
               {"dt", "rc=0 date=<01/22/96> time=<02:05 pm>\n"}};
  for (const char* shell : kShells) {
    for (const Case& c : cases) {
      const ShellRun run = RunShell(shell, "quillo "s + c.command + " >/dev/null; rc=$?\n" + kShowBoth);
      EXPECT_EQ(run.result.out, c.expected) << shell << " " << c.command << "\n" << run.result.err;
      EXPECT_EQ(run.result.status, 0) << shell;
    }
    // Exported, so that later programs see them, and the temp file is gone.
    const ShellRun run =
        RunShell(shell, "quillo DT >/dev/null\nprintenv CDATE CTIME\nls -A \"$DIR\" | grep -c quillo-env\n");
    EXPECT_EQ(run.result.out, "01/22/96\n02:05 pm\n0\n") << shell;
  }
}

// Options a caller's shell may have set do not stop the function.
TEST(ShellIntegration, WorksUnderTheCallersShellOptions) {
  for (const char* shell : kShells) {
    for (const char* options : {"set -o noclobber", "set -eu", "set -eu\n(set -o pipefail) 2>/dev/null && set -o pipefail"}) {
      const ShellRun run = RunShell(shell, std::string(options) + "\nquillo DATEVAR >/dev/null; rc=$?\n" + kShowBoth);
      EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<unset>\n") << shell << " " << options << run.result.err;
    }
  }
}

TEST(ShellIntegration, ANewValueReplacesAnExportedOne) {
  for (const char* shell : kShells) {
    const ShellRun run = RunShell(shell, "export CDATE='x y'\nquillo DATEVAR >/dev/null; rc=$?\n"s + kShowBoth);
    EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<unset>\n") << shell;
  }
}

TEST(ShellIntegration, ValuesArriveByteForByteAndAreNeverRun) {
  const std::string tricky = "a  b \"q\" 'r' $HOME ${X} \\n \\\\ `touch ran1` $(touch ran2)\nline2 \t";
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const std::string program =
        FakeProgram(dir, "X=1\0CDATE="s + tricky + '\0' + "CTIME=01:05 pm\0\0"s, true);
    const ShellRun run = RunShell(shell,
                                  "quillo DT; rc=$?\n"
                                  "printf '%s' \"$CDATE\" > \"$DIR/cdate\"\n" +
                                      std::string(kShowBoth),
                                  program, kMonday, {"FAKE_DIR=" + dir});
    EXPECT_EQ(ReadFile(run.dir + "/cdate"), tricky) << shell;
    EXPECT_NE(run.result.out.find("rc=7 "), std::string::npos) << shell << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("time=<01:05 pm>"), std::string::npos) << shell;
    EXPECT_FALSE(PathExists(run.dir + "/ran1") || PathExists(run.dir + "/ran2")) << shell;
    EXPECT_FALSE(PathExists(ReadFile(dir + "/seen-name"))) << shell << ": the block file is removed";
  }
}

// The block the program is given: the exported variables byte for byte,
// the list's zero byte, then at least 256 bytes of room, in paragraphs.
TEST(ShellIntegration, TheBlockHoldsTheExportedEnvironmentWithRoom) {
  const std::string tricky = "p \"q\" $r \\s\nt";
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const ShellRun run = RunShell(shell, "NOT_EXPORTED=1\nquillo DT\n", FakeProgram(dir, "", false), kMonday,
                                  {"FAKE_DIR=" + dir, "TRICKY=" + tricky});
    const std::string block = ReadFile(dir + "/seen-block");
    EXPECT_NE(block.find("\0TRICKY="s + tricky + '\0'), std::string::npos) << shell;
    EXPECT_EQ(block.find("NOT_EXPORTED"), std::string::npos) << shell;
    const size_t end = block.find("\0\0"s);
    ASSERT_NE(end, std::string::npos) << shell;
    EXPECT_EQ(block.size() % 16, 0u) << shell;
    EXPECT_GE(block.size() - (end + 2), 256u) << shell;
    EXPECT_EQ(block.find_first_not_of('\0', end), std::string::npos) << shell;
    EXPECT_EQ(run.result.status, 7) << shell;
  }
}

TEST(ShellIntegration, WhatWouldPassTheDosLimitIsLeftOut) {
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    RunShell(shell,
             "BIG=$(head -c 40000 /dev/zero | tr '\\0' x); export BIG\n"
             "MIDDLE=$(head -c 20000 /dev/zero | tr '\\0' y); export MIDDLE\n"
             "export AFTER=1\nquillo DT\n",
             FakeProgram(dir, "", false), kMonday, {"FAKE_DIR=" + dir});
    const std::string block = ReadFile(dir + "/seen-block");
    EXPECT_LE(block.size(), 32768u) << shell;
    EXPECT_EQ(block.find("BIG="), std::string::npos) << shell;
    EXPECT_NE(block.find("MIDDLE=yyy"), std::string::npos) << shell;
    EXPECT_NE(block.find("AFTER=1"), std::string::npos) << shell;
  }
}

TEST(ShellIntegration, AVariableTheProgramLeftAloneIsKept) {
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    // A shell variable that was never exported, and an exported one.
    const ShellRun run = RunShell(shell, "CDATE='kept'; export CTIME='also kept'\nquillo DT; rc=$?\n"s + kShowBoth,
                                  FakeProgram(dir, "", false), kMonday, {"FAKE_DIR=" + dir});
    EXPECT_EQ(run.result.out, "rc=7 date=<kept> time=<also kept>\n") << shell;
  }
}

TEST(ShellIntegration, TheProgramIsFoundOnPath) {
  for (const char* shell : kShells) {
    const std::string bin = MakeTempDir();
    ASSERT_EQ(symlink(AtTime(QUILLO_BINARY, kMonday, bin).c_str(), (bin + "/quillo").c_str()), 0);
    const ShellRun run = RunShell(shell, "unset QUILLO_BIN; PATH=\"$BIN:$PATH\"\nquillo DATEVAR >/dev/null; rc=$?\n"s +
                                             kShowBoth,
                                  QUILLO_BINARY, kMonday, {"BIN=" + bin});
    EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<unset>\n") << shell;
  }
}

// The block file holds every exported variable: private to the user.
TEST(ShellIntegration, TheBlockFileIsPrivate) {
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const std::string program = dir + "/mode-quillo";
    WriteFile(program, "#!/bin/sh\nstat -c %a \"$QUILLO_SHELL_ENV\"\n");
    chmod(program.c_str(), 0755);
    const ShellRun run = RunShell(shell, "umask 022\nquillo DT\n", program);
    EXPECT_EQ(run.result.out, "600\n") << shell << run.result.err;
  }
}

// The caller's traps are the same after a call as before it.
TEST(ShellIntegration, TheCallersTrapsAreKept) {
  for (const char* shell : kShells) {
    const ShellRun run = RunShell(shell,
                                  "trap 'echo mine' INT\ntrap 'echo bye' EXIT\nquillo DATEVAR >/dev/null\n"
                                  "trap >\"$DIR/traps\"\ngrep -c -e 'echo mine' -e 'echo bye' \"$DIR/traps\"\n"
                                  "grep -c -e TERM -e HUP \"$DIR/traps\"\n");
    EXPECT_EQ(run.result.out, "2\n0\nbye\n") << shell << run.result.err;
  }
}

// A system whose env cannot list the environment with zero bytes: the
// function says so and fails, never leaving an empty CDATE with success.
TEST(ShellIntegration, RefusesLoudlyWhatItCannotServe) {
  for (const char* shell : kShells) {
    const std::string bin = MakeTempDir();
    WriteFile(bin + "/env", "#!/bin/sh\necho 'env: invalid option' >&2\nexit 1\n");
    chmod((bin + "/env").c_str(), 0755);
    const ShellRun run = RunShell(shell, "PATH=\"$BIN:$PATH\"\nquillo DATEVAR; rc=$?\n"s + kShowBoth, QUILLO_BINARY,
                                  kMonday, {"BIN=" + bin});
    EXPECT_EQ(run.result.out, "rc=2 date=<unset> time=<unset>\n") << shell;
    EXPECT_NE(run.result.err.find("quillo.sh: "), std::string::npos) << shell;
  }
}

bool HoldsBlockFile(const std::string& dir);

// Only the words that can set a variable pay for a block file (in any
// case, with blanks around, CALENDAR with its letter); every other word
// runs the program straight.
TEST(ShellIntegration, OnlyWordsThatSetVariablesGetABlock) {
  const struct {
    const char* words;
    bool block;
  } cases[] = {{"DATEVAR", true}, {"timevar", true}, {"' Dt '", true}, {"CALENDAR e", true},
               {"SHOWDATE", false}, {"DOW", false}, {"CALENDAR", false}, {"'?'", false}, {"TEXT a b", false}};
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const std::string program = dir + "/env-quillo";
    WriteFile(program, "#!/bin/sh\necho \"block=<${QUILLO_SHELL_ENV-}>\"\n");
    chmod(program.c_str(), 0755);
    for (const auto& c : cases) {
      const ShellRun run = RunShell(shell, "quillo "s + c.words + "\n", program);
      EXPECT_EQ(run.result.out.find("block=<>"), c.block ? std::string::npos : 0) << shell << " " << c.words;
      EXPECT_EQ(run.result.out.find("block=<" + run.dir + "/quillo-env."), c.block ? 0 : std::string::npos)
          << shell << " " << c.words << run.result.out;
    }
  }
}

// A variable the function cannot set (read-only) is reported: a message,
// status 1 where the program succeeded, the variable as it was, and the
// caller's script going on; the other variable is still set.
TEST(ShellIntegration, AReadOnlyVariableIsReportedAndTheScriptGoesOn) {
  for (const char* shell : kShells) {
    const ShellRun run =
        RunShell(shell, "readonly CDATE=old\nquillo DT >/dev/null; rc=$?\n"s + kShowBoth + "echo went on\n");
    EXPECT_EQ(run.result.out, "rc=1 date=<old> time=<02:05 pm>\nwent on\n") << shell << run.result.err;
    EXPECT_NE(run.result.err.find("quillo.sh: CDATE is read-only"), std::string::npos) << shell;
    EXPECT_FALSE(HoldsBlockFile(run.dir)) << shell;
  }
}

// No program to run: the shell's own "not found" and how to name one.
TEST(ShellIntegration, AMissingProgramSaysHowToNameIt) {
  for (const char* shell : kShells) {
    for (const char* words : {"SHOWDATE", "DATEVAR"}) {
      // A PATH with the tools the function needs and no quillo, even where
      // one is installed.
      const ShellRun run = RunShell(shell,
                                    "mkdir \"$DIR/tools\"\nfor t in env tr awk sed head wc mktemp rm; do "
                                    "ln -s \"$(command -v $t)\" \"$DIR/tools/$t\"; done\n"
                                    "unset QUILLO_BIN; PATH=\"$DIR/tools\"\nquillo "s + words + "; rc=$?\n" + kShowBoth);
      EXPECT_EQ(run.result.out, "rc=127 date=<unset> time=<unset>\n") << shell << " " << words;
      EXPECT_NE(run.result.err.find("QUILLO_BIN"), std::string::npos) << shell << " " << words << run.result.err;
    }
  }
}

bool HoldsBlockFile(const std::string& dir) {
  bool found = false;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) found = found || std::string(entry->d_name).rfind("quillo-env.", 0) == 0;
    closedir(d);
  }
  return found;
}

// An interrupt while the program waits in the calendar, sent to the whole
// job as the terminal sends Ctrl-C: the block file goes, and the caller
// meets the signal as without the function: its own trap runs and the
// script goes on, or without one the shell stops.
TEST(ShellIntegration, AnInterruptLeavesNoBlockFile) {
  QUILLO_SKIP_UNDER_EMULATOR("a shell given its path");
  for (const char* shell : kShells) {
    for (const auto& [signal_number, name] : {std::pair{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}}) {
      for (const bool caller_trap : {false, true}) {
        const std::string dir = MakeTempDir();
        WriteFile(dir + "/QUILLO.CFG", "");
        const std::string script =
            (caller_trap ? "trap 'echo caught >\"$DIR/caught\"' "s + name + "\n" : ""s) + ". \"" +
            QUILLO_SOURCE_DIR + "/shell/quillo.sh\"\nquillo CALENDAR E >/dev/null\necho went on >\"$DIR/after\"\n";
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        const pid_t pid = fork();
        if (pid == 0) {
          setsid();
          dup2(keys[0], 0);
          close(keys[1]);
          const std::string tmp = "TMPDIR=" + dir, home = "QUILLO_HOME=" + dir, bin = "QUILLO_BIN="s + QUILLO_BINARY,
                            at = "DIR=" + dir;
          const char* const env[] = {"PATH=/usr/bin:/bin", "LANG=C",    tmp.c_str(), home.c_str(),
                                     bin.c_str(),          at.c_str(), nullptr};
          execle(shell, shell, "-c", script.c_str(), nullptr, env);
          _exit(127);
        }
        close(keys[0]);
        for (int i = 0; i < 500 && !HoldsBlockFile(dir); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string what = std::string(shell) + " " + name + (caller_trap ? " with a trap" : "");
        EXPECT_TRUE(HoldsBlockFile(dir)) << what << ": the call never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the calendar is up
        EXPECT_EQ(kill(-pid, signal_number), 0) << strerror(errno);
        int status = 0;
        waitpid(pid, &status, 0);
        close(keys[1]);
        EXPECT_FALSE(HoldsBlockFile(dir)) << what;
        EXPECT_EQ(PathExists(dir + "/caught"), caller_trap) << what;
        EXPECT_EQ(PathExists(dir + "/after"), caller_trap) << what << ": the shell went on or stopped";
      }
    }
  }
}

}  // namespace
