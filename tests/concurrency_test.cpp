// Many runs at once on the same files: eight processes stamping one pair of
// screen files 200 times each, and eight processes appending to one error
// log. Every run ends cleanly ("Done!" or a run-time error line), and the
// files end whole: each screen holds its stamped text, each log line is one
// whole entry.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

constexpr int kProcesses = 8;

constexpr char kMonday[] = "1996-01-22 14:05:09";

struct Outcome {
  int status;           // the run's exit status
  std::string verdict;  // empty when it ended cleanly, else what was wrong
};

// Runs `one_run` (given the run's number) `runs` times in each of
// kProcesses processes at once, and gives every run's outcome by number.
std::vector<Outcome> RunAtOnce(int runs, const std::function<Outcome(int)>& one_run) {
  const std::string reports = MakeTempDir();
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::string report;
      for (int i = 0; i < runs; ++i) {
        const Outcome outcome = one_run(p * runs + i);
        std::string verdict = outcome.verdict;
        for (char& c : verdict)
          if (c == '\n') c = ' ';
        report += std::to_string(p * runs + i) + " " + std::to_string(outcome.status) + " " + verdict + "\n";
      }
      WriteFile(reports + "/" + std::to_string(p), report);
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<Outcome> outcomes(static_cast<size_t>(kProcesses * runs), Outcome{-1, "no report"});
  for (size_t p = 0; p < children.size(); ++p) {
    int status = 0;
    waitpid(children[p], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << p;
    for (const std::string& line : SplitLines(ReadFile(reports + "/" + std::to_string(p)))) {
      const size_t first = line.find(' ');
      const size_t second = line.find(' ', first + 1);
      outcomes[std::stoul(line.substr(0, first))] =
          Outcome{std::stoi(line.substr(first + 1, second - first - 1)), line.substr(second + 1)};
    }
  }
  return outcomes;
}

// The runs that did not end cleanly, the first few of them described.
std::string Unclean(const std::vector<Outcome>& outcomes) {
  std::string text;
  int count = 0;
  for (const Outcome& outcome : outcomes) {
    if (outcome.verdict.empty()) continue;
    if (++count <= 3) text += outcome.verdict + "\n";
  }
  return count == 0 ? "" : std::to_string(count) + " runs did not end cleanly:\n" + text;
}

std::string Describe(const RunResult& result) {
  return "status " + std::to_string(result.status) + ": " + result.out + " | " + result.err;
}

// A clean end: success with every file it began to update done, or a
// run-time error line whose code is the exit status; `message` is the copy
// of the run's own message that comes first on standard error.
std::string Verdict(const RunResult& result, const std::string& message = "") {
  if (result.err.rfind(message, 0) != 0) return Describe(result);
  const std::string err = result.err.substr(message.size());
  if (result.status == 0) {
    for (const std::string& line : LinesAfterBanner(result)) {
      if (line.rfind("Updating: ", 0) == 0 && line.find(" Done!") == std::string::npos) return Describe(result);
    }
    return err.empty() ? "" : Describe(result);
  }
  char expected[32];
  std::snprintf(expected, sizeof expected, "Runtime error %03d at ", result.status);
  return err.rfind(expected, 0) == 0 ? "" : Describe(result);
}

TEST(Concurrency, StampingOnePairOfScreensFromEightProcesses) {
  const std::string dir = MakeTempDir();
  const std::string home = MakeTempDir();
  WriteFile(home + "/QUILLO.CFG", "");
  std::string ansi;
  std::string ascii;
  for (int row = 0; row < 200; ++row) {  // several blocks of the copy loop
    ansi += "\x1b[1;3" + std::to_string(row % 8) + "m Row " + std::to_string(row) + " ~01/01/80~ `12:00 am`\r\n";
    ascii += " Row " + std::to_string(row) + " of the day ~xx/xx/xx~ at `hh:mm am`\r\n";
  }
  WriteFile(dir + "/LOGO.ANS", ansi);
  WriteFile(dir + "/LOGO.ASC", ascii);
  // What one run alone makes of them.
  RunOptions options;
  options.args = {"BBS", "LOGO"};
  options.directory = dir;
  options.faketime = kMonday;
  options.env = {"QUILLO_HOME=" + home};
  ASSERT_EQ(Verdict(RunQuillo(options)), "");
  const std::string stamped_ansi = ReadFile(dir + "/LOGO.ANS");
  const std::string stamped_ascii = ReadFile(dir + "/LOGO.ASC");
  ASSERT_NE(stamped_ansi, ansi);

  const std::vector<Outcome> outcomes = RunAtOnce(200, [&](int) {
    const RunResult result = RunQuillo(options);
    return Outcome{result.status, Verdict(result)};
  });
  EXPECT_EQ(Unclean(outcomes), "");
  EXPECT_EQ(ReadFile(dir + "/LOGO.ANS"), stamped_ansi);
  EXPECT_EQ(ReadFile(dir + "/LOGO.ASC"), stamped_ascii);
  EXPECT_FALSE(PathExists(dir + "/LOGO.$$$")) << "a temporary file was left behind";
}

TEST(Concurrency, AppendingToOneErrorLogFromEightProcesses) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  RunOptions options;
  options.faketime = kMonday;
  options.directory = dir;
  constexpr int kRuns = 100;
  // Each run logs a message of its own, so that a lost or doubled entry shows.
  const std::vector<Outcome> outcomes = RunAtOnce(kRuns, [&](int run) {
    RunOptions mine = options;
    mine.args = {"BBS", "MISSING" + std::to_string(run)};
    const RunResult result = RunQuillo(mine);
    const std::string message =
        "quillo: Could not locate Ansi or Ascii screen MISSING" + std::to_string(run) + "\nquillo: Be sure path is correct!\n";
    return Outcome{result.status, Verdict(result, message)};
  });
  EXPECT_EQ(Unclean(outcomes), "");

  const std::string log = ReadFile(dir + "/QUILLO.ERR");
  const std::vector<std::string> lines = SplitLines(log);
  // The header is written by the run that created the log; another run's
  // entry may come before it, but never inside it.
  std::vector<int> seen(kProcesses * kRuns, 0);
  int headers = 0;
  int rules = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "Quillo 1.03 Error Log - Created: 01/22/96\r") {
      ++headers;
      continue;
    }
    if (lines[i] == "-----------------------------------------------------\r") {
      ++rules;
      continue;
    }
    const std::string start = ">  01/22/96 - 14:05:09 : BBS: Could not find MISSING";
    ASSERT_EQ(lines[i].rfind(start, 0), 0u) << "line " << i << " is not one whole entry: " << lines[i] << "\nin:\n" << log.substr(0, 600);
    const std::string number = lines[i].substr(start.size(), lines[i].size() - start.size() - 1);
    ASSERT_EQ(lines[i].back(), '\r') << lines[i];
    const int run = std::stoi(number);
    ASSERT_TRUE(run >= 0 && run < kProcesses * kRuns) << lines[i];
    ++seen[static_cast<size_t>(run)];
  }
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(rules, 1);
  // A run that ended well left its entry once; one that ended with a
  // run-time error left it at most once.
  for (size_t run = 0; run < seen.size(); ++run) {
    if (outcomes[run].status == 0) {
      EXPECT_EQ(seen[run], 1) << "the entry of run " << run;
    } else {
      EXPECT_LE(seen[run], 1) << "the entry of run " << run;
    }
  }
  EXPECT_EQ(log.back(), '\n');
}

// Starts each of `runs` at once in a process of its own and gives their
// results in order.
std::vector<RunResult> AllAtOnce(const std::vector<RunOptions>& runs) {
  const std::string reports = MakeTempDir();
  std::vector<pid_t> children;
  for (size_t i = 0; i < runs.size(); ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      const RunResult result = RunQuillo(runs[i]);
      WriteFile(reports + "/" + std::to_string(i), std::to_string(result.status) + "\n" + result.err);
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<RunResult> results(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    int status = 0;
    waitpid(children[i], &status, 0);
    const std::string report = ReadFile(reports + "/" + std::to_string(i));
    results[i].status = std::stoi(report);
    results[i].err = report.substr(report.find('\n') + 1);
  }
  return results;
}

// Two runs stamping one file on different days take turns: the file ends
// with one day's text whole, never fields of both. In place (fields that
// keep their length) and through a new file (fields that grow).
TEST(Concurrency, TwoStampsOfOneFileLeaveOneRunsTextWhole) {
  const std::string home = MakeTempDir();
  WriteFile(home + "/QUILLO.CFG", "");
  for (const char* row : {"Row ~01/01/80~ at `12:00 am` of the board\r\n", "Row ~~ at `` of the board\r\n"}) {
    std::string text;
    while (text.size() < 2000000) text += row;
    const std::string dir = MakeTempDir();
    std::vector<RunOptions> runs(2);
    const char* days[] = {"1996-01-22 14:05:09", "1997-11-30 09:41:00"};
    std::string whole[2];
    for (int i = 0; i < 2; ++i) {
      runs[i].args = {"TEXT", "board.txt"};
      runs[i].directory = dir;
      runs[i].faketime = days[i];
      runs[i].env = {"QUILLO_HOME=" + home};
      WriteFile(dir + "/board.txt", text);
      ASSERT_EQ(RunQuillo(runs[i]).status, 0);
      whole[i] = ReadFile(dir + "/board.txt");
    }
    for (int round = 0; round < 10; ++round) {
      WriteFile(dir + "/board.txt", text);
      for (const RunResult& result : AllAtOnce(runs)) EXPECT_EQ(result.status, 0) << result.err;
      const std::string now = ReadFile(dir + "/board.txt");
      EXPECT_TRUE(now == whole[0] || now == whole[1]) << "round " << round << " of " << row;
      EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"board.txt"}));
    }
  }
}

// A stamp racing DATENAME of the same file: the file ends under its new
// name alone (stamped when the stamp came first), never back under its
// old name beside the renamed one.
TEST(Concurrency, AStampRacingARenameNeverBringsBackTheOldName) {
  const std::string home = MakeTempDir();
  WriteFile(home + "/QUILLO.CFG", "");
  std::string text;
  while (text.size() < 1000000) text += "Row ~~ at `` of the board\r\n";
  const std::string dir = MakeTempDir();
  std::vector<RunOptions> runs(2);
  runs[0].args = {"TEXT", "x.log"};
  runs[1].args = {"DATENAME", "x.log"};
  for (RunOptions& run : runs) {
    run.directory = dir;
    run.faketime = kMonday;
    run.env = {"QUILLO_HOME=" + home};
  }
  for (int round = 0; round < 60; ++round) {
    unlink((dir + "/012296.log").c_str());
    WriteFile(dir + "/x.log", text);
    const std::vector<RunResult> results = AllAtOnce(round % 2 == 0 ? runs : std::vector<RunOptions>{runs[1], runs[0]});
    EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"012296.log"})) << "round " << round;
    for (const RunResult& result : results) {
      EXPECT_TRUE(result.status == 0 || result.status == 2) << "round " << round << ": " << result.err;
    }
  }
}

}  // namespace
