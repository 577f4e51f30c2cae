// QUILLO.ERR through the built binary: its exact bytes, appending, the
// country's date form, and the run-time error when it cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kRule[] = "-----------------------------------------------------\r\n";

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

// A line end or another control character in an argument is logged as
// '?': one entry is one line, and no line starts with the caller's text.
TEST(ErrorLog, ControlCharactersOfAnArgumentAreLoggedAsQuestionMarks) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  RunIn(dir, {"TEXT", "x\nEVIL::0:0::/:/bin/sh\r\t\x1b[2J\x7f"}, "1996-01-22 14:05:09");
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), std::string("Quillo 1.03 Error Log - Created: 01/22/96\r\n") + kRule +
                                               ">  01/22/96 - 14:05:09 : TEXT: Could not find "
                                               "X?EVIL::0:0::/:/BIN/SH???[2J?\r\n");
}

// QUILLO.ERR as a symbolic link is appended through only when the link is
// the runner's own, every link on the way included: a link another user
// planted in a shared Location cannot make a root run write into a file
// of that user's choosing. The target is then left as it was.
TEST(ErrorLog, TheLogIsAppendedThroughALinkOnlyWhenTheLinkIsTheRunnersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made as root";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name in the directory, target
    std::vector<bool> others;                                // which links belong to another user
    bool appended;
  };
  const std::vector<Case> cases = {
      {"own link", {{"QUILLO.ERR", "vault/secret"}}, {false}, true},
      {"other's link", {{"QUILLO.ERR", "vault/secret"}}, {true}, false},
      {"own link to an other's link", {{"QUILLO.ERR", "hop"}, {"hop", "vault/secret"}}, {false, true}, false},
      {"own link through an other's directory link", {{"QUILLO.ERR", "door/secret"}, {"door", "vault"}},
       {false, true}, false},
      {"other's dangling link", {{"QUILLO.ERR", "vault/new"}}, {true}, false},
      {"own absolute link", {{"QUILLO.ERR", "/vault/secret"}}, {false}, true},
      {"own link through own directory link and ..", {{"QUILLO.ERR", "door/../vault/secret"}, {"door", "vault"}},
       {false, false}, true},
      {"own links in a loop", {{"QUILLO.ERR", "hop"}, {"hop", "QUILLO.ERR"}}, {false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // qemu-user opens "/" as its library root (-L), so a walk that
    // starts again from the root cannot be followed under it.
    if (RunsUnderEmulator() && c.links[0].second[0] == '/') continue;
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/QUILLO.CFG", "");
    mkdir((dir + "/vault").c_str(), 0700);
    const std::string secret = dir + "/vault/secret";
    WriteFile(secret, "secret\n");
    for (size_t i = 0; i < c.links.size(); ++i) {
      const std::string link = dir + "/" + c.links[i].first;
      // A target from the root names a place in the test's directory.
      const std::string& target = c.links[i].second;
      ASSERT_EQ(symlink((target[0] == '/' ? dir + target : target).c_str(), link.c_str()), 0);
      if (c.others[i]) {
        ASSERT_EQ(lchown(link.c_str(), kOther, kOther), 0);
      }
    }
    const RunResult result = RunIn(dir, {"TEXT", "missing.txt"}, "1996-01-22 14:05:09");
    if (c.appended) {
      EXPECT_EQ(ReadFile(secret), "secret\n>  01/22/96 - 14:05:09 : TEXT: Could not find MISSING.TXT\r\n");
      EXPECT_EQ(result.status, 0) << result.err;
    } else {
      EXPECT_EQ(ReadFile(secret), "secret\n");
      EXPECT_FALSE(PathExists(dir + "/vault/new"));
      EXPECT_EQ(result.status, 5) << result.err;
      // The run-time error line follows the copies of the messages shown before it.
      EXPECT_NE(("\n" + result.err).find("\nRuntime error 005 at "), std::string::npos) << result.err;
    }
  }
}

}  // namespace
