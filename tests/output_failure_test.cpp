// Output that cannot be written is never a success: a message on the
// error output and exit code 101. A reader that has gone ends the run
// quietly, and the rest of the run's end still happens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

struct Outcome {
  int status = -1;  // as waitpid gives it
  std::string err;
};

enum class Output { kFullDevice, kClosedPipe, kClosedPipeIgnoringSigpipe };

// Runs quillo with `args` in `dir` (its QUILLO_HOME, with no terminal),
// standard output going to `output`.
Outcome RunWithOutput(Output output, const std::vector<std::string>& args, const std::string& dir,
                      const std::vector<std::string>& env = {}) {
  int reader_gone[2];
  int err[2];
  if (pipe(reader_gone) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    close(reader_gone[0]);
    close(err[0]);
    setsid();
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(output == Output::kFullDevice ? open("/dev/full", O_WRONLY) : reader_gone[1], 1);
    dup2(err[1], 2);
    if (output == Output::kClosedPipeIgnoringSigpipe) signal(SIGPIPE, SIG_IGN);
    ExecQuillo(args, dir, env);
  }
  close(reader_gone[0]);  // nobody reads the output
  close(reader_gone[1]);
  close(err[1]);
  Outcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(err[0], buffer, sizeof buffer)) > 0) outcome.err.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  waitpid(pid, &outcome.status, 0);
  return outcome;
}

std::string DirWithConfig() {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  return dir;
}

bool Exited(const Outcome& outcome, int code) {
  return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code;
}

TEST(OutputFailure, AFullDeviceEndsWithAMessageAndDiskWriteError) {
  // Whatever the command would have answered (0, the weekday, 100).
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SHOWDATE"}, {"DOW"}, {"?"}, {"CALENDAR"}, {"J2D", "x"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome outcome = RunWithOutput(Output::kFullDevice, args, DirWithConfig());
    EXPECT_TRUE(Exited(outcome, 101)) << outcome.status;
    EXPECT_EQ(outcome.err, "quillo: cannot write to standard output: No space left on device\n");
  }
}

TEST(OutputFailure, AClosedPipeEndsQuietlyWithTheCommandsOwnCode) {
  for (const Output output : {Output::kClosedPipe, Output::kClosedPipeIgnoringSigpipe}) {
    SCOPED_TRACE(output == Output::kClosedPipe ? "SIGPIPE as inherited" : "SIGPIPE ignored");
    const Outcome date = RunWithOutput(output, {"SHOWDATE"}, DirWithConfig());
    EXPECT_TRUE(Exited(date, 0)) << date.status;
    EXPECT_EQ(date.err, "");
    const Outcome calendar = RunWithOutput(output, {"CALENDAR"}, DirWithConfig());
    EXPECT_TRUE(Exited(calendar, 100)) << calendar.status;
    EXPECT_EQ(calendar.err, "");
  }
}

TEST(OutputFailure, AClosedPipeStillLeavesTheShellsVariable) {
  const std::string dir = DirWithConfig();
  const std::string block = dir + "/shell.env";
  WriteFile(block, "PATH=/bin\0"s + std::string(300, '\0'));
  const Outcome outcome = RunWithOutput(Output::kClosedPipe, {"DATEVAR"}, dir, {"QUILLO_SHELL_ENV=" + block});
  EXPECT_TRUE(Exited(outcome, 0)) << outcome.status;
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(ReadFile(block).find("\0CDATE="s), std::string::npos);
}

TEST(OutputFailure, TheRunTimeErrorLineFollowsTheWriteFailure) {
  // MAKEHELP cannot create its file where a directory has the name.
  const std::string dir = DirWithConfig();
  ASSERT_EQ(mkdir((dir + "/QUILLO.HLP").c_str(), 0755), 0);
  const Outcome outcome = RunWithOutput(Output::kFullDevice, {"MAKEHELP"}, dir);
  EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) != 0) << outcome.status;
  EXPECT_EQ(outcome.err.rfind("quillo: cannot write to standard output: ", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("Runtime error"), std::string::npos) << outcome.err;
}

}  // namespace
