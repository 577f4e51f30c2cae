// DATENAME and DOYNAME through the built binary: the new names, the
// prefix rule, the refusal of an existing name and the run-time error of
// a refused rename.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Renames files in temporary directories under a faked clock, then compares the exit status, the
// lines after the banner and the files on disk. RenameDir makes the directory and its
// configuration, the test adds the files to rename, and RunIn starts the program there, so the
// files must be written before the run. Tests share no state except this default time. It gives
// 012296 as the date in DATENAME's names and 022, the day of the year, as DOYNAME's extension.
constexpr char kToday[] = "1996-01-22 14:05:09";

// Writes QUILLO.CFG even when config is empty. Without the file the program reports that it uses
// defaults, and that extra line would break the exact comparisons of the output.
std::string RenameDir(const std::string& config = "") {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  return dir;
}

// The argument, the file on disk, and the name it gets on 22 January 1996.
TEST(DateName, BuildsTheNewNameFromPrefixDateAndExtension) {
  // Take "ABC/x.log": the prefix is cut to two characters, AB, the date 01/22/96 loses its
  // slashes, and the extension stays, giving AB012296.log. Prefix and extension keep the case
  // typed in the argument, not the case on disk, so "ra/RA.LOG" turns ra.log into ra012296.LOG.
  // The screen shows names in upper case whatever the disk holds.
  const struct {
    const char* argument;
    const char* old_file;
    const char* new_file;
    const char* shown;
  } cases[] = {
      {"RA/ra.log", "ra.log", "RA012296.log", "Renamed RA.LOG to: RA012296.LOG"},
      {"daily.log", "daily.log", "012296.log", "Renamed DAILY.LOG to: 012296.LOG"},
      {"/daily.log", "daily.log", "012296.log", "Renamed DAILY.LOG to: 012296.LOG"},
      {"ABC/x.log", "x.log", "AB012296.log", "Renamed X.LOG to: AB012296.LOG"},
      {"R/daily", "daily", "R012296", "Renamed DAILY to: R012296"},
      {"ra/RA.LOG", "ra.log", "ra012296.LOG", "Renamed RA.LOG to: RA012296.LOG"},  // typed in another case
      {"RA/logs/ra.log", "logs/ra.log", "logs/RA012296.log", "Renamed LOGS/RA.LOG to: LOGS/RA012296.LOG"},
      {"RA/LOGS\\ra.log", "logs/ra.log", "logs/RA012296.log", "Renamed LOGS\\RA.LOG to: LOGS/RA012296.LOG"},
  };
  for (const auto& c : cases) {
    // A new directory for each row is needed because several rows end in the same name, such as
    // 012296.log, and the second of them would be refused.
    const std::string dir = RenameDir();
    mkdir((dir + "/logs").c_str(), 0755);
    WriteFile(dir + "/" + c.old_file, "log text");
    const RunResult result = RunIn(dir, {"DATENAME", c.argument});
    EXPECT_EQ(result.status, 0) << c.argument << result.err;
    EXPECT_EQ(LinesAfterBanner(result), (Lines{c.shown, "", kFarewellLine})) << c.argument;
    EXPECT_EQ(ReadFile(dir + "/" + c.new_file), "log text") << c.argument;
    // Proves a move and not a copy.
    EXPECT_FALSE(PathExists(dir + "/" + c.old_file)) << c.argument;
  }
}

// Where "/" separates directories, an argument that names an existing file
// as a whole path is that file, with no prefix; only otherwise is the text
// before the first "/" the prefix. Each case runs in a directory that also
// holds daily.log and ra.log, which only the prefix rule would rename.
TEST(DateName, AWholePathToAnExistingFileIsThatFile) {
  const struct {
    std::string argument;  // $ is the case's directory
    std::vector<std::string> files;
    std::string renamed;  // the file that now holds the renamed text
    std::string shown;    // empty where the screen cuts the line short
  } cases[] = {
      {"logs/daily.log", {"logs/daily.log"}, "logs/012296.log", "Renamed LOGS/DAILY.LOG to: LOGS/012296.LOG"},
      {"LOGS/Daily.log", {"logs/daily.log"}, "logs/012296.log", "Renamed LOGS/DAILY.LOG to: LOGS/012296.LOG"},
      {"$/var/log/bbs/ra.log", {"var/log/bbs/ra.log"}, "var/log/bbs/012296.log", ""},
      {"RA/ra.log", {"RA/ra.log"}, "RA/012296.log", "Renamed RA/RA.LOG to: RA/012296.LOG"},
      // A directory RA without RA.LOG: the prefix rule, as on DOS.
      {"RA/ra.log", {"RA/other.log"}, "RA012296.log", "Renamed RA.LOG to: RA012296.LOG"},
      // After a prefix, a whole path; a lone "/" before one is the root.
      {"RA/$/logs/daily.log", {"logs/daily.log"}, "logs/RA012296.log", ""},
      {"/$/logs/daily.log", {"logs/daily.log"}, "logs/012296.log", ""},
  };
  for (const auto& c : cases) {
    const std::string dir = RenameDir();
    std::string argument = c.argument;
    if (const size_t at = argument.find('$'); at != std::string::npos) argument.replace(at, 1, dir);
    WriteFile(dir + "/daily.log", "the other daily");
    WriteFile(dir + "/ra.log", "the other ra");
    for (const std::string& file : c.files) {
      ASSERT_EQ(std::system(("mkdir -p '" + dir + "/" + file.substr(0, file.rfind('/')) + "'").c_str()), 0);
      WriteFile(dir + "/" + file, "named");
    }
    const RunResult result = RunIn(dir, {"DATENAME", argument});
    EXPECT_EQ(result.status, 0) << argument << result.err;
    const Lines lines = LinesAfterBanner(result);
    ASSERT_FALSE(lines.empty()) << argument;
    if (!c.shown.empty()) {
      EXPECT_EQ(lines[0], c.shown) << argument;
    }
    EXPECT_EQ(ReadFile(dir + "/" + c.renamed), c.renamed.find('/') == std::string::npos ? "the other ra" : "named")
        << argument;
    if (c.renamed.find('/') != std::string::npos) {
      EXPECT_FALSE(PathExists(dir + "/" + c.files[0])) << argument;
      EXPECT_EQ(ReadFile(dir + "/ra.log"), "the other ra") << argument;
    }
    EXPECT_EQ(ReadFile(dir + "/daily.log"), "the other daily") << argument;
  }
}

TEST(DateName, OtherDateSeparatorsStayInTheName) {
  // COUNTRY=3 writes the date as 22-01-96. Slashes are dropped from a date but dashes are not, so
  // they end up in the file name.
  const std::string dir = RenameDir("COUNTRY=3\r\n");
  WriteFile(dir + "/ra.log", "x");
  RunIn(dir, {"DATENAME", "RA/ra.log"});
  EXPECT_EQ(ReadFile(dir + "/RA22-01-96.log"), "x");
}

TEST(DateName, ASecondRunTheSameDayIsRefusedAndLogged) {
  const std::string dir = RenameDir();
  WriteFile(dir + "/ra.log", "monday morning");
  RunIn(dir, {"DATENAME", "RA/ra.log"});
  // The first run moved ra.log away, so it has to be written again. The different text tells
  // afterwards which file is which.
  WriteFile(dir + "/ra.log", "monday evening");
  const RunResult result = RunIn(dir, {"DATENAME", "RA/ra.log"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LinesAfterBanner(result), (Lines{"File: RA012296.LOG already exists!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/ra.log"), "monday evening");
  EXPECT_EQ(ReadFile(dir + "/RA012296.log"), "monday morning");
  const std::string log = ReadFile(dir + "/QUILLO.ERR");
  const std::string entry = ">  01/22/96 - 14:05:09 : Attempt to overwrite RA012296.LOG\r\n";
  // A log shorter than the entry would make the subtraction below wrap around and substr throw, so
  // the test stops here instead.
  ASSERT_GE(log.size(), entry.size());
  // Compares just the end of the log, leaving open what stands before the entry.
  EXPECT_EQ(log.substr(log.size() - entry.size()), entry);
}

// A name taken in another case counts as taken, as on DOS.
TEST(DateName, ATargetInAnotherCaseIsRefusedToo) {
  const std::string dir = RenameDir();
  WriteFile(dir + "/ra.log", "new");
  // On a case-sensitive file system this is a different name from RA012296.log, so a plain
  // existence check of the new name would miss it.
  WriteFile(dir + "/ra012296.LOG", "old");
  EXPECT_EQ(RunIn(dir, {"DATENAME", "RA/ra.log"}).status, 1);
  EXPECT_EQ(ReadFile(dir + "/ra012296.LOG"), "old");
  EXPECT_EQ(ReadFile(dir + "/ra.log"), "new");
}

TEST(DateName, NodisplayDropsOnlyTheRenamedLine) {
  const std::string dir = RenameDir("NODISPLAY\r\n");
  WriteFile(dir + "/ra.log", "x");
  const RunResult result = RunIn(dir, {"DATENAME", "RA/ra.log"});
  EXPECT_EQ(result.status, 0);
  // Nothing at all follows the banner after a successful rename: the blank line and the farewell
  // go along with the Renamed line.
  EXPECT_EQ(LinesAfterBanner(result), Lines{});
  EXPECT_TRUE(PathExists(dir + "/RA012296.log"));
}

TEST(DateName, ARefusedRenameIsARunTimeError) {
  const std::string dir = RenameDir();
  WriteFile(dir + "/ra.log", "x");
  chmod((dir + "/QUILLO.CFG").c_str(), 0644);
  chmod((dir + "/ra.log").c_str(), 0644);
  // Renaming needs write permission on the directory, not on the file, so this alone makes the
  // rename fail. The two modes set before it keep both files readable for the unprivileged run.
  chmod(dir.c_str(), 0555);
  const RunResult result = RunIn(dir, {"DATENAME", "RA/ra.log"}, kToday, true);
  // Gives the owner write access back, without which a user other than root could not remove the
  // files in it.
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(result.status, 5);
  // rfind with position 0 is a prefix test; what follows "at" is left unchecked.
  EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << result.err;
  EXPECT_EQ(ReadFile(dir + "/ra.log"), "x");
  EXPECT_FALSE(PathExists(dir + "/QUILLO.ERR"));
}

TEST(DoyName, ShowsTheSplitAndGivesTheDayOfTheYearAsExtension) {
  const std::string dir = RenameDir();
  mkdir((dir + "/logs").c_str(), 0755);
  WriteFile(dir + "/logs/daily.log", "x");
  const RunResult result = RunIn(dir, {"DOYNAME", "logs/daily.log"});
  EXPECT_EQ(result.status, 0);
  // The three DEBUG lines are the directory with its slash, the bare name, and the extension with
  // its dot.
  EXPECT_EQ(LinesAfterBanner(result), (Lines{"DEBUG: logs/", "DEBUG: daily", "DEBUG: .log",
                                             "Renamed LOGS/DAILY.LOG to: LOGS/DAILY.022", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/logs/daily.022"), "x");

  WriteFile(dir + "/news", "y");
  // The day is padded to three digits, so 1 January gives 001, and a name without an extension
  // gains one.
  EXPECT_EQ(RunIn(dir, {"DOYNAME", "news"}, "1996-01-01 08:00:00").status, 0);
  EXPECT_EQ(ReadFile(dir + "/news.001"), "y");
  WriteFile(dir + "/leap.txt", "z");
  // 1996 is a leap year, so its last day is number 366.
  RunIn(dir, {"DOYNAME", "leap.txt"}, "1996-12-31 08:00:00");
  EXPECT_EQ(ReadFile(dir + "/leap.366"), "z");
}

// On this host ":" is an ordinary character and nothing is cut to the
// DOS widths of 8.3 names.
TEST(DoyName, NeitherADriveLetterNorTheDosWidthsOnThisHost) {
  const std::string dir = RenameDir();
  WriteFile(dir + "/c:a_long_file_name.logfile", "x");
  const RunResult result = RunIn(dir, {"DOYNAME", "c:a_long_file_name.logfile"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LinesAfterBanner(result),
            (Lines{"DEBUG:", "DEBUG: c:a_long_file_name", "DEBUG: .logfile",
                   "Renamed C:A_LONG_FILE_NAME.LOGFILE to: C:A_LONG_FILE_NAME.022", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/c:a_long_file_name.022"), "x");
}

// The DEBUG lines come before the check of the new name and whatever
// NODISPLAY says.
TEST(DoyName, AnExistingNameIsRefusedAfterTheDebugLines) {
  const std::string dir = RenameDir("NODISPLAY\r\n");
  WriteFile(dir + "/daily.log", "new");
  WriteFile(dir + "/daily.022", "old");
  const RunResult result = RunIn(dir, {"doyname", "daily.log"});
  EXPECT_EQ(result.status, 1);
  // The refusal is shown under NODISPLAY too, but no blank line or farewell follows it.
  EXPECT_EQ(LinesAfterBanner(result),
            (Lines{"DEBUG:", "DEBUG: daily", "DEBUG: .log", "File: DAILY.022 already exists!"}));
  EXPECT_EQ(ReadFile(dir + "/daily.022"), "old");
  EXPECT_EQ(ReadFile(dir + "/daily.log"), "new");
}

}  // namespace

namespace {

// The name as typed goes first: of two files differing in case only, the
// one of exactly that spelling moves; a UTF-8 name is never case-changed.
TEST(DateName, TheTypedSpellingPicksTheFile) {
  const std::string dir = RenameDir();
  WriteFile(dir + "/ra.log", "lower");
  WriteFile(dir + "/RA.LOG", "upper");
  WriteFile(dir + "/b\xc3\xa5r.log", "utf-8");
  EXPECT_EQ(RunIn(dir, {"DOYNAME", "ra.log"}).status, 0);
  EXPECT_EQ(ReadFile(dir + "/ra.022"), "lower");
  EXPECT_EQ(ReadFile(dir + "/RA.LOG"), "upper");
  // These bytes are the capital of the letter in the file's name. The lookup does not fold them
  // together, so the run ends with the not-found status.
  EXPECT_EQ(RunIn(dir, {"DATENAME", "b\xc3\x85r.log"}).status, 99);  // another letter, not another case
  EXPECT_EQ(RunIn(dir, {"DATENAME", "X/b\xc3\xa5r.log"}).status, 0);
  EXPECT_EQ(ReadFile(dir + "/X012296.log"), "utf-8");
}

}  // namespace
