// shell/quillo.sh sourced in real bash, zsh and dash (a POSIX sh): the
// quillo function has the program take its own environment as the shell's
// block and brings CDATE and CTIME back into the calling shell, byte for
// byte, whatever the caller's IFS, options and aliases.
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
// semaphore fails now and then when many of them run at once. The wrapper
// names env by its path, so that it works with an empty PATH.
std::string AtTime(const std::string& program, const std::string& when, const std::string& dir) {
  const std::string wrapper = dir + "/quillo-at-time";
  std::vector<std::string> env = FrozenClockEnv(when), words = {program};
  ThroughLauncher(words, env);
  std::string script = "#!/bin/sh\nexec /usr/bin/env";
  for (const std::string& e : env) script += " '" + e + "'";
  for (const std::string& w : words) script += " '" + w + "'";
  WriteFile(wrapper, script + " \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  return wrapper;
}

// Runs `script` in `shell` after sourcing quillo.sh (with `before` run
// first: an alias, options), with QUILLO_BIN set to `program` (the built
// binary unless given) and DIR to a fresh directory.
ShellRun RunShell(const char* shell, const std::string& script, const std::string& program = QUILLO_BINARY,
                  const std::string& when = kMonday, const std::vector<std::string>& env = {},
                  const std::string& before = "") {
  ShellRun run;
  run.dir = MakeTempDir();
  WriteFile(run.dir + "/QUILLO.CFG", "");
  RunOptions options;
  options.binary = shell;
  options.args = {"-c", before + "\n. \"$QUILLO_SH\"\n" + script};
  options.directory = run.dir;
  options.env = {"QUILLO_SH="s + QUILLO_SOURCE_DIR + "/shell/quillo.sh", "QUILLO_BIN=" + AtTime(program, when, run.dir),
                 "DIR=" + run.dir, "TMPDIR=" + run.dir};
  for (const std::string& e : env) options.env.push_back(e);
  run.result = RunQuillo(options);
  return run;
}

// A stand-in for the program: notes the reply descriptor it was given,
// writes `reply` on it (when given), then ends with `status`.
std::string FakeProgram(const std::string& dir, const std::string& reply, int status = 7) {
  const std::string path = dir + "/fake-quillo";
  WriteFile(dir + "/reply", reply);
  WriteFile(path, "#!/bin/sh\n"
                  "printf '%s' \"${QUILLO_SHELL_FD-unset}\" > \"$FAKE_DIR/seen-fd\"\n" +
                      std::string(reply.empty() ? "" : "cat \"$FAKE_DIR/reply\" >&\"$QUILLO_SHELL_FD\"\n") +
                      "exit " + std::to_string(status) + "\n");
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
    // Exported, so that later programs see them; the transcript is the
    // caller's standard output as without the function.
    const ShellRun run =
        RunShell(shell, "quillo DT > \"$DIR/out\"\ngrep -c 'Env Var set' \"$DIR/out\"\nprintenv CDATE CTIME\n");
    EXPECT_EQ(run.result.out, "2\n01/22/96\n02:05 pm\n") << shell << run.result.err;
    // None of the function's own variables is left behind, whichever way
    // a call went.
    const ShellRun left = RunShell(shell,
                                   "quillo DT; quillo ' timevar '; quillo SHOWDATE; quillo FOO; readonly CDATE\n"
                                   "quillo DATEVAR; set | grep '^__q_' || echo none\n");
    EXPECT_EQ(left.result.out.substr(left.result.out.rfind('\n', left.result.out.size() - 2) + 1), "none\n")
        << shell << left.result.out;
  }
}

// Neither the caller's IFS, nor its options (before or after sourcing),
// nor an alias named quillo when the file is sourced change what a call
// does. zsh keeps its users' noglob alias, which still reaches the
// function; every other alias of that name would hide it and goes.
TEST(ShellIntegration, WorksWhateverTheCallersIfsOptionsAndAliases) {
  const char kAliases[] = "[ -n \"${BASH_VERSION-}\" ] && shopt -s expand_aliases\n";
  const struct {
    std::string before;  // before quillo.sh is sourced
    std::string after;
  } cases[] = {
      {"", "set -o noclobber"},
      {"", "set -eu"},
      {"", "set -eu\n(set -o pipefail) 2>/dev/null && set -o pipefail"},
      {"", "IFS=0123456789"},
      {"", "IFS=2"},
      {"", "IFS="},
      {"", "[ -n \"${ZSH_VERSION-}\" ] && setopt noglob nounset sh_word_split ksh_arrays; :"},
      {"IFS=0123456789; set -euf", ""},
      {"[ -n \"${ZSH_VERSION-}\" ] && setopt noglob nounset; :", ""},
      {kAliases + "alias quillo='noglob quillo'"s, ""},
      {kAliases + "alias quillo='echo not the function'"s, ""},
      {kAliases + "alias quillo='noglob quillo'"s, "IFS=2; set -eu"},
  };
  for (const char* shell : kShells) {
    for (const auto& c : cases) {
      const ShellRun run = RunShell(shell, c.after + "\nquillo DT >/dev/null; rc=$?\n" + kShowBoth, QUILLO_BINARY,
                                    kMonday, {}, c.before);
      EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<02:05 pm>\n")
          << shell << " before: " << c.before << " after: " << c.after << "\n" << run.result.err;
      EXPECT_EQ(run.result.status, 0) << shell << " " << c.before << c.after;
    }
  }
  const ShellRun zsh = RunShell("/bin/zsh", "alias quillo\n", QUILLO_BINARY, kMonday, {},
                                "alias quillo='noglob quillo'");
  EXPECT_EQ(zsh.result.out, "quillo='noglob quillo'\n");
}

TEST(ShellIntegration, ANewValueReplacesAnExportedOne) {
  for (const char* shell : kShells) {
    const ShellRun run = RunShell(shell, "export CDATE='x y'\nquillo DATEVAR >/dev/null; rc=$?\n"s + kShowBoth);
    EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<unset>\n") << shell;
  }
}

// The program's answer as quillo writes it: a value set byte for byte and
// never run, a variable unset, the program's status returned.
TEST(ShellIntegration, ValuesArriveByteForByteAndAreNeverRun) {
  const std::string tricky = "a  b \"q\" 'r' $HOME ${X} \\n \\\\ `touch ran1` $(touch ran2)\nline2 \t\n";
  std::string quoted = "'";
  for (const char c : tricky) quoted += c == '\'' ? "'\\''"s : std::string(1, c);
  quoted += "'";
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const std::string program = FakeProgram(dir, "__q_took=1\n__q_date=+" + quoted + "\n__q_time=-\n");
    const ShellRun run = RunShell(shell,
                                  "export CTIME=old\nquillo DT; rc=$?\n"
                                  "printf '%s' \"$CDATE\" > \"$DIR/cdate\"\nprintenv CDATE >/dev/null && echo exported\n" +
                                      std::string(kShowBoth),
                                  program, kMonday, {"FAKE_DIR=" + dir});
    EXPECT_EQ(ReadFile(run.dir + "/cdate"), tricky) << shell;
    EXPECT_EQ(ReadFile(dir + "/seen-fd"), "3") << shell;
    EXPECT_EQ(run.result.out.rfind("exported\nrc=7 "), 0u) << shell << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("time=<unset>"), std::string::npos) << shell;
    EXPECT_FALSE(PathExists(run.dir + "/ran1") || PathExists(run.dir + "/ran2")) << shell;
  }
}

// The block is the program's own environment: exported variables only,
// so one the shell never exported is neither seen nor touched; what
// would pass DOS's limit is left out and the variable is still set.
TEST(ShellIntegration, TheBlockIsTheExportedEnvironment) {
  for (const char* shell : kShells) {
    const ShellRun kept = RunShell(shell, "CDATE='kept'\nquillo TIMEVAR >/dev/null; rc=$?\n"s + kShowBoth +
                                              "printenv CDATE || echo not exported\n");
    EXPECT_EQ(kept.result.out, "rc=0 date=<kept> time=<02:05 pm>\nnot exported\n") << shell << kept.result.err;
    const ShellRun big = RunShell(shell,
                                  "BIG=$(head -c 40000 /dev/zero | tr '\\0' x); export BIG\n"
                                  "quillo DATEVAR >/dev/null; rc=$?\n"s +
                                      kShowBoth + "printenv BIG | wc -c\n");
    EXPECT_EQ(big.result.out, "rc=0 date=<01/22/96> time=<unset>\n40001\n") << shell << big.result.err;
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

bool HoldsBlockFile(const std::string& dir);

// One call starts no program but quillo: with nothing else on PATH, every
// word works, and no file is left behind.
TEST(ShellIntegration, ACallStartsNoOtherProgram) {
  for (const char* shell : kShells) {
    const std::string bin = MakeTempDir();
    ASSERT_EQ(symlink(AtTime(QUILLO_BINARY, kMonday, bin).c_str(), (bin + "/quillo").c_str()), 0);
    const ShellRun run = RunShell(shell,
                                  "unset QUILLO_BIN; PATH=\"$BIN\"\nquillo DT >/dev/null; rc=$?\n"
                                  "quillo SHOWDATE >/dev/null || rc=$?\nquillo DATEVAR >/dev/null || rc=$?\n"s +
                                      kShowBoth,
                                  QUILLO_BINARY, kMonday, {"BIN=" + bin});
    EXPECT_EQ(run.result.out, "rc=0 date=<01/22/96> time=<02:05 pm>\n") << shell << run.result.err;
    EXPECT_EQ(run.result.err, "") << shell;
    EXPECT_FALSE(HoldsBlockFile(run.dir)) << shell;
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

// A program that does not answer (one older than quillo.sh) gets a
// message and status 2, never an unchanged variable with success; one
// that failed keeps its own status. A program that cannot write its
// answer says so and fails as a write error.
TEST(ShellIntegration, RefusesLoudlyWhatItCannotServe) {
  for (const char* shell : kShells) {
    for (const int status : {0, 7}) {
      const std::string dir = MakeTempDir();
      const ShellRun run = RunShell(shell, "quillo DATEVAR; rc=$?\n"s + kShowBoth, FakeProgram(dir, "", status),
                                    kMonday, {"FAKE_DIR=" + dir});
      EXPECT_EQ(run.result.out, "rc=" + std::to_string(status == 0 ? 2 : status) + " date=<unset> time=<unset>\n")
          << shell;
      // The message is a line of its own (an emulator's loader may write
      // a line of its own before it).
      const std::string& err = run.result.err;
      const bool said = err.rfind("quillo.sh: ", 0) == 0 || err.find("\nquillo.sh: ") != std::string::npos;
      EXPECT_EQ(said, status == 0) << shell << err;
    }
  }
  const ShellRun full = RunShell("/bin/sh", "exec 3>/dev/full\nQUILLO_SHELL_FD=3 \"$QUILLO_BIN\" DATEVAR >/dev/null\n");
  EXPECT_EQ(full.result.status, 101);
  EXPECT_NE(full.result.err.find("quillo: cannot hand the shell's variables back: No space left on device\n"),
            std::string::npos)
      << full.result.err;
}

// Only the words that can set a variable ask for the block (in any case,
// with blanks around, CALENDAR with its letter, whatever IFS is); every
// other word runs the program straight.
TEST(ShellIntegration, OnlyWordsThatSetVariablesGetABlock) {
  const struct {
    const char* words;
    bool block;
  } cases[] = {{"DATEVAR", true}, {"timevar", true}, {"' Dt '", true}, {"CALENDAR e", true},
               {"SHOWDATE", false}, {"DOW", false}, {"CALENDAR", false}, {"'?'", false}, {"TEXT a b", false}};
  for (const char* shell : kShells) {
    const std::string dir = MakeTempDir();
    const std::string program = dir + "/env-quillo";
    WriteFile(program, "#!/bin/sh\necho \"fd=<${QUILLO_SHELL_FD-}>\"\n");
    chmod(program.c_str(), 0755);
    for (const char* ifs : {"", "IFS=2", "IFS=0123456789"}) {
      for (const auto& c : cases) {
        const ShellRun run = RunShell(shell, ifs + "\nquillo "s + c.words + " 2>/dev/null\n", program);
        EXPECT_EQ(run.result.out, c.block ? "fd=<3>\n" : "fd=<>\n") << shell << " " << ifs << " " << c.words;
      }
    }
  }
}

// A variable the function cannot set (read-only) is reported: a message,
// status 1 where the program succeeded, the variable as it was, and the
// caller's script going on; the other variable is still set.
TEST(ShellIntegration, AReadOnlyVariableIsReportedAndTheScriptGoesOn) {
  for (const char* shell : kShells) {
    for (const char* options : {"", "set -eu"}) {
      const ShellRun run = RunShell(shell, options + "\nreadonly CDATE=old\nrc=0; quillo DT >/dev/null || rc=$?\n"s +
                                               kShowBoth + "echo went on\n");
      EXPECT_EQ(run.result.out, "rc=1 date=<old> time=<02:05 pm>\nwent on\n") << shell << run.result.err;
      EXPECT_NE(run.result.err.find("quillo.sh: CDATE is read-only"), std::string::npos) << shell;
    }
  }
}

// No program to run: the shell's own "not found" and how to name one.
TEST(ShellIntegration, AMissingProgramSaysHowToNameIt) {
  for (const char* shell : kShells) {
    for (const char* words : {"SHOWDATE", "DATEVAR"}) {
      // A PATH without quillo, even where one is installed.
      const ShellRun run = RunShell(shell, "unset QUILLO_BIN; PATH=\"$DIR/none\"\nquillo "s + words + "; rc=$?\n" +
                                               kShowBoth);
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
// job as the terminal sends Ctrl-C: the caller meets the signal as
// without the function (its own trap runs and the script goes on, or
// without one the shell stops), and no file is left behind.
TEST(ShellIntegration, AnInterruptReachesTheCallerAsWithoutTheFunction) {
  QUILLO_SKIP_UNDER_EMULATOR("a shell given its path");
  for (const char* shell : kShells) {
    for (const auto& [signal_number, name] : {std::pair{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}}) {
      for (const bool caller_trap : {false, true}) {
        const std::string dir = MakeTempDir();
        WriteFile(dir + "/QUILLO.CFG", "");
        // The program notes that it was started.
        const std::string program = dir + "/noting-quillo";
        WriteFile(program, "#!/bin/sh\n: > \"$DIR/started\"\nexec '"s + QUILLO_BINARY + "' \"$@\"\n");
        chmod(program.c_str(), 0755);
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
          const std::string tmp = "TMPDIR=" + dir, home = "QUILLO_HOME=" + dir, bin = "QUILLO_BIN=" + program,
                            at = "DIR=" + dir;
          const char* const env[] = {"PATH=/usr/bin:/bin", "LANG=C",    tmp.c_str(), home.c_str(),
                                     bin.c_str(),          at.c_str(), nullptr};
          execle(shell, shell, "-c", script.c_str(), nullptr, env);
          _exit(127);
        }
        close(keys[0]);
        for (int i = 0; i < 500 && !PathExists(dir + "/started"); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string what = std::string(shell) + " " + name + (caller_trap ? " with a trap" : "");
        EXPECT_TRUE(PathExists(dir + "/started")) << what << ": the call never started";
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
