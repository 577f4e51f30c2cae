// QUILLO.ERR through the built binary: its exact bytes, appending, the
// country's date form, and the run-time error when it cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kRule[] = "-----------------------------------------------------\r\n";

RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& when,
                bool unprivileged = false) {
  RunOptions options;
  options.args = args;
  options.faketime = when;
  options.directory = dir;
  options.unprivileged = unprivileged;
  return RunQuillo(options);
}

// The run that every batch file without a configuration makes.
TEST(ErrorLog, AFirstRunWithoutConfigurationCreatesTheLog) {
  const std::string dir = MakeTempDir();
  const RunResult result = RunIn(dir, {"DOW"}, "1996-01-22 14:05:09");
  const Lines lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 7u) << result.out;
  EXPECT_EQ(lines[0].rfind("Quillo 1.03", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Compiled: ", 0), 0u);
  EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
            (Lines{"", "QUILLO.CFG not found! Using defaults...", "Week Day # 2  (Monday)", "", kFarewellLine}));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"),
            std::string("Quillo 1.03 Error Log - Created: 01/22/96\r\n") + kRule +
                ">  01/22/96 - 14:05:09 : QUILLO.CFG not found! Used defaults\r\n");
}

TEST(ErrorLog, LaterRunsAppendTheirEntriesAfterTheConfigurationLine) {
  const std::string dir = MakeTempDir();
  RunIn(dir, {"DOW"}, "1996-01-22 14:05:09");
  const std::string first = ReadFile(dir + "/QUILLO.ERR");
  const RunResult result = RunIn(dir, {"DATENAME"}, "1996-01-23 08:00:00");
  EXPECT_EQ(result.status, 99);
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), first +
                                               ">  01/23/96 - 08:00:00 : QUILLO.CFG not found! Used defaults\r\n"
                                               ">  01/23/96 - 08:00:00 : DATENAME: No filename given\r\n");
}

// The date column follows the country; the log is never recreated, and
// its name is found whatever its case.
TEST(ErrorLog, AnExistingLogIsAppendedToInTheCountrysDateForm) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "COUNTRY=5\r\n");
  WriteFile(dir + "/quillo.err", "older entries\r\n");
  const RunResult result = RunIn(dir, {"BBS"}, "1996-01-22 23:59:30");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir + "/quillo.err"),
            "older entries\r\n>  22.01.96 - 23:59:30 : No filename given for \"BBS\" command\r\n");
  EXPECT_FALSE(PathExists(dir + "/QUILLO.ERR"));
}

TEST(ErrorLog, ANewLogInAnotherCountryDatesItsHeaderTheSameWay) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "COUNTRY=3\r\n");
  RunIn(dir, {"TEXT", "missing.txt"}, "2001-03-04 00:00:05");
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), std::string("Quillo 1.03 Error Log - Created: 04-03-01\r\n") + kRule +
                                               ">  04-03-01 - 00:00:05 : TEXT: Could not find MISSING.TXT\r\n");
}

// A message longer than one text leaves the program whole in the log.
TEST(ErrorLog, ALongMessageIsNotCut) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  const std::string name(220, 'n');
  RunIn(dir, {"DOYNAME", name}, "1996-01-22 14:05:09");
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), std::string("Quillo 1.03 Error Log - Created: 01/22/96\r\n") + kRule +
                                               ">  01/22/96 - 14:05:09 : DOYNAME: Could not find " + name + "\r\n");
}

// A log that cannot be written ends the run with the run-time error line
// and the DOS error code; the screen line was shown first.
TEST(ErrorLog, ALogThatCannotBeWrittenIsARunTimeError) {
  for (const int kind : {0, 1, 2, 3}) {
    const std::string dir = MakeTempDir();
    chmod(dir.c_str(), 0777);
    const std::string log = dir + "/QUILLO.ERR";
    if (kind == 0) mkdir(log.c_str(), 0777);
    if (kind == 1) mkfifo(log.c_str(), 0666);
    if (kind == 2 || kind == 3) {
      WriteFile(log, "kept\r\n");
      chmod(log.c_str(), kind == 2 ? 0 : 0444);
    }
    const RunResult result = RunIn(dir, {"DOW"}, "1996-01-22 14:05:09", true);
    EXPECT_EQ(result.status, 5) << "case " << kind;
    EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << result.err;
    const Lines lines = LinesAfterBanner(result);
    EXPECT_EQ(lines, Lines{"QUILLO.CFG not found! Using defaults..."}) << result.out;
    if (kind >= 2) {
      chmod(log.c_str(), 0644);
      EXPECT_EQ(ReadFile(log), "kept\r\n");
    }
  }
}

}  // namespace
