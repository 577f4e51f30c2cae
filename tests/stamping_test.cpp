// BBS and TEXT through the built binary: screen files stamped in place,
// their spelling on disk kept, and every failure leaving the old text
// either in the file or under its temporary name.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kToday[] = "1996-01-22 14:05:09";
const std::string kZ(1, '\x1A');

// A run directory with a configuration, so that no error-log line is
// written and the transcript holds only the stamping lines.
std::string StampDir(const std::string& config = "") {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  return dir;
}

RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, bool unprivileged = false) {
  RunOptions options;
  options.args = args;
  options.faketime = kToday;
  options.directory = dir;
  options.unprivileged = unprivileged;
  return RunQuillo(options);
}

Lines Shown(const RunResult& result) { return LinesAfterBanner(result); }

TEST(Stamping, BbsStampsTheAnsiScreenFirstAndKeepsTheDiskSpelling) {
  const std::string dir = StampDir();
  WriteFile(dir + "/logo.ans", "\x1b[1;33mLast update: ~01/21/96~ at `10:26 pm`\r\n");
  WriteFile(dir + "/Logo.Asc", "Last update: ~01/21/96~\r\n");
  const RunResult result = RunIn(dir, {"BBS", "logo"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Shown(result), (Lines{"Updating: LOGO.ANS Done!", "Updating: LOGO.ASC Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/logo.ans"), "\x1b[1;33mLast update: ~01/22/96~ at `02:05 pm`\r\n");
  EXPECT_EQ(ReadFile(dir + "/Logo.Asc"), "Last update: ~01/22/96~\r\n");
  EXPECT_FALSE(PathExists(dir + "/LOGO.ANS"));
  EXPECT_FALSE(PathExists(dir + "/logo.$$$"));
  EXPECT_FALSE(PathExists(dir + "/Logo.$$$"));
}

TEST(Stamping, BbsWithOnlyTheAsciiScreenStampsThatAlone) {
  const std::string dir = StampDir();
  WriteFile(dir + "/menu.asc", "~~");
  const RunResult result = RunIn(dir, {"bbs", dir + "/MENU"});
  std::string shown_dir = dir;
  for (char& c : shown_dir) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Shown(result), (Lines{"Updating: " + shown_dir + "/MENU.ASC Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/menu.asc"), "~01/22/96~");
}

// NOMARKS leaves plain text, so a second run finds nothing to change.
TEST(Stamping, NomarksLeavesPlainTextThatTheNextRunKeeps) {
  const std::string dir = StampDir();
  WriteFile(dir + "/news.txt", "Last update: ~01/21/96~\r\nTime: `x`\r\n");
  RunIn(dir, {"TEXT", "news.txt", "nomarks"});
  const std::string plain = "Last update: 01/22/96\r\nTime: 02:05 pm\r\n";
  EXPECT_EQ(ReadFile(dir + "/news.txt"), plain);
  RunIn(dir, {"TEXT", "news.txt"});
  EXPECT_EQ(ReadFile(dir + "/news.txt"), plain);
}

TEST(Stamping, FieldsLineEndsCtrlZAndBinaryBytes) {
  const std::string dir = StampDir();
  std::string binary;
  for (int i = 0; i < 256; ++i) {
    if (i != '~' && i != '`' && i != 0x1A) binary += static_cast<char>(i);
  }
  WriteFile(dir + "/screen.ans", binary + "~~ ~old\r\ntext~ `t`" + binary + kZ + "trailing junk");
  const RunResult result = RunIn(dir, {"TEXT", "SCREEN.ANS"});
  EXPECT_EQ(Shown(result), (Lines{"Updating: SCREEN.ANS Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/screen.ans"), binary + "~01/22/96~ ~01/22/96~ `02:05 pm`" + binary);
}

TEST(Stamping, AnUnterminatedFieldIsKeptToTheEndOfTheFile) {
  const std::string dir = StampDir();
  WriteFile(dir + "/open.txt", "~a~ costs 5~ and more" + kZ + "\r\n");
  RunIn(dir, {"TEXT", "open.txt"});
  EXPECT_EQ(ReadFile(dir + "/open.txt"), "~01/22/96~ costs 5~ and more" + kZ + "\r\n");
}

TEST(Stamping, ConfiguredMarkersAndEqualMarkers) {
  const std::string custom = StampDir("DATECHAR=$\r\nTIMECHAR=#\r\n");
  WriteFile(custom + "/a.txt", "$old$ #old# ~kept~");
  RunIn(custom, {"TEXT", "a.txt"});
  EXPECT_EQ(ReadFile(custom + "/a.txt"), "$01/22/96$ #02:05 pm# ~kept~");

  const std::string equal = StampDir("DATECHAR=#\r\nTIMECHAR=#\r\n");
  WriteFile(equal + "/a.txt", "#one# #two#");
  RunIn(equal, {"TEXT", "a.txt"});
  EXPECT_EQ(ReadFile(equal + "/a.txt"), "#01/22/96# #01/22/96#");
}

// The art's SAUCE record after the Ctrl-Z stays, with the new text length.
TEST(Stamping, ASauceRecordSurvivesWithItsFileSize) {
  const std::string dir = StampDir();
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  const std::string art = "\x1b[0mLogo ~x~\r\n";
  const std::string comments = "COMNT" + std::string(64, 'c');
  record[104] = 1;
  WriteFile(dir + "/logo.ans", art + kZ + comments + record);
  RunIn(dir, {"BBS", "LOGO"});
  const std::string stamped = "\x1b[0mLogo ~01/22/96~\r\n";
  std::string expected_record = record;
  expected_record.replace(90, 4, std::string{static_cast<char>(stamped.size()), 0, 0, 0});
  EXPECT_EQ(ReadFile(dir + "/logo.ans"), stamped + kZ + comments + expected_record);
}

// A name without extension has the temporary name ".$$$", in the file's
// own directory.
TEST(Stamping, ANameWithoutExtensionIsStampedThroughDotDollars) {
  const std::string dir = StampDir();
  const std::string sub = dir + "/news.d";
  mkdir(sub.c_str(), 0755);
  WriteFile(sub + "/bulletin", "~x~");
  WriteFile(dir + "/.$$$", "someone else's file");
  WriteFile(sub + "/bulletin.$$$", "not a temporary name");
  const RunResult result = RunIn(dir, {"TEXT", "news.d/bulletin"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(sub + "/bulletin"), "~01/22/96~");
  EXPECT_FALSE(PathExists(sub + "/.$$$"));
  EXPECT_EQ(ReadFile(dir + "/.$$$"), "someone else's file");
  EXPECT_EQ(ReadFile(sub + "/bulletin.$$$"), "not a temporary name");

  // A ".$$$" beside the file is the temporary name taken: nothing changes.
  WriteFile(sub + "/.$$$", "an earlier run's text");
  const RunResult taken = RunIn(dir, {"TEXT", "news.d/bulletin"});
  EXPECT_EQ(taken.status, 5);
  EXPECT_EQ(ReadFile(sub + "/bulletin"), "~01/22/96~");
  EXPECT_EQ(ReadFile(sub + "/.$$$"), "an earlier run's text");
}

TEST(Stamping, ALeftoverTemporaryFileStopsTheRunWithNothingChanged) {
  const std::string dir = StampDir();
  WriteFile(dir + "/news.txt", "~old~");
  WriteFile(dir + "/NEWS.$$$", "an earlier run's text");
  const RunResult result = RunIn(dir, {"TEXT", "news.txt"});
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(Shown(result), (Lines{"Updating: NEWS.TXT"}));
  EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << result.err;
  EXPECT_EQ(ReadFile(dir + "/news.txt"), "~old~");
  EXPECT_EQ(ReadFile(dir + "/NEWS.$$$"), "an earlier run's text");
}

TEST(Stamping, AReadOnlyDirectoryOrAnUnreadableFileChangesNothing) {
  const std::string dir = StampDir();
  WriteFile(dir + "/news.txt", "~old~");
  WriteFile(dir + "/secret.txt", "~old~");
  chmod((dir + "/QUILLO.CFG").c_str(), 0644);
  chmod((dir + "/news.txt").c_str(), 0644);
  chmod((dir + "/secret.txt").c_str(), 0200);
  chmod(dir.c_str(), 0555);
  const RunResult locked = RunIn(dir, {"TEXT", "news.txt"}, true);
  EXPECT_EQ(locked.status, 5) << locked.out << locked.err;
  EXPECT_EQ(Shown(locked), (Lines{"Updating: NEWS.TXT"}));
  const RunResult unreadable = RunIn(dir, {"TEXT", "secret.txt"}, true);
  EXPECT_EQ(unreadable.status, 0);
  EXPECT_EQ(Shown(unreadable), (Lines{"Unable to update SECRET.TXT", "", kFarewellLine}));
  chmod(dir.c_str(), 0700);
  chmod((dir + "/secret.txt").c_str(), 0600);  // read back as its owner, who need not be root
  EXPECT_EQ(ReadFile(dir + "/news.txt"), "~old~");
  EXPECT_EQ(ReadFile(dir + "/secret.txt"), "~old~");
  EXPECT_FALSE(PathExists(dir + "/news.$$$"));
}

// A disk that fills while the new file is written: the run ends with the
// write error and the old text stays whole under the temporary name.
TEST(Stamping, AFullDiskKeepsTheOldTextUnderTheTemporaryName) {
  const std::string dir = MakeTempDir();
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small tmpfs here; the copy loop's unit tests cover a full disk";
  }
  WriteFile(dir + "/QUILLO.CFG", "");
  std::string text;
  while (text.size() < 40000) text += "line with a field ~x~\r\n";
  WriteFile(dir + "/big.txt", text);
  const RunResult result = RunIn(dir, {"TEXT", "big.txt"});
  EXPECT_EQ(result.status, 101) << result.err;
  EXPECT_EQ(result.err.rfind("Runtime error 101 at ", 0), 0u) << result.err;
  EXPECT_EQ(ReadFile(dir + "/big.$$$"), text);
  umount2(dir.c_str(), MNT_DETACH);
}

// Two runs on one file at the same moment: one stamps it, the other
// stops cleanly; the text is never lost and no temporary file is left.
TEST(Stamping, TwoRunsAtOnceNeverLoseTheFile) {
  std::string text;
  while (text.size() < 4000000) text += "screen text ~01/21/96~ and `10:26 pm`\r\n";
  std::string stamped;
  while (stamped.size() < text.size()) stamped += "screen text ~01/22/96~ and `02:05 pm`\r\n";
  for (int round = 0; round < 4; ++round) {
    const std::string dir = StampDir();
    WriteFile(dir + "/race.txt", text);
    int statuses[2];
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) _exit(RunIn(dir, {"TEXT", "race.txt"}).status);
    }
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      waitpid(children[i], &status, 0);
      statuses[i] = WEXITSTATUS(status);
    }
    for (int status : statuses) EXPECT_TRUE(status == 0 || status == 2 || status == 5) << status;
    EXPECT_TRUE(ReadFile(dir + "/race.txt") == stamped) << "round " << round;
    EXPECT_FALSE(PathExists(dir + "/race.$$$"));
  }
}

}  // namespace
