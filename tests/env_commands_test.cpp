// DATEVAR, TIMEVAR and DT through the built binary, with the shell's
// environment block in the file that QUILLO_SHELL_ENV names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Runs the commands that set CDATE and CTIME on an environment block kept in a file, then compares
// the file's bytes and the report lines. RunWithBlock writes the block, points QUILLO_SHELL_ENV at
// it, runs the program and reads the file back. A block is a row of NAME=value strings, each
// closed by a NUL, with one more NUL at the end. The expected blocks are std::string literals with
// the s suffix, because a plain C string would stop at the first NUL.
constexpr char kMonday[] = "1996-01-22 14:05:09";
constexpr char kDateSet[] = "cDate Env Var set...";
constexpr char kTimeSet[] = "cTime Env Var set...";
constexpr char kDateError[] = "Error setting cDate variable!";
constexpr char kTimeError[] = "Error setting cTime variable!";

struct EnvRun {
  RunResult result;
  std::string block;  // the block file afterwards
  std::string path;
};

// Fills up with NULs to the block's size. A text longer than size would be cut, so size must cover
// the whole text.
std::string Padded(std::string text, size_t size) {
  text.resize(size, '\0');
  return text;
}

// Runs the command with the block file holding `block` (no variable at all
// when `with_block` is false), and an empty configuration unless given.
EnvRun RunWithBlock(const std::vector<std::string>& args, const std::string& block, bool with_block = true,
           const std::string& when = kMonday, const std::string& config = "") {
  EnvRun run;
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  run.path = dir + "/shell.env";
  RunOptions options;
  options.args = args;
  options.faketime = when;
  options.directory = dir;
  if (with_block) {
    WriteFile(run.path, block);
    options.env.push_back("QUILLO_SHELL_ENV=" + run.path);
  }
  run.result = RunQuillo(options);
  // An absent file and an empty one both give "" here; use PathExists where the difference
  // matters.
  run.block = PathExists(run.path) ? ReadFile(run.path) : "";
  return run;
}

// The report lines of the commands, in order.
Lines ReportLines(const RunResult& result) {
  // Leaves out the blank line and the farewell, so tests compare just what was said about the two
  // variables.
  Lines lines;
  for (const std::string& line : LinesAfterBanner(result))
    if (line.rfind("cDate", 0) == 0 || line.rfind("cTime", 0) == 0 || line.rfind("Error setting", 0) == 0)
      lines.push_back(line);
  return lines;
}

ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(EnvCommands, DtSetsBothAtTheEndOfTheBlock) {
  const EnvRun run = RunWithBlock({"DT"}, Padded("CDATE=old\0PATH=/bin\0\0"s, 64));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(ReportLines(run.result), (Lines{kDateSet, kTimeSet})) << run.result.out;
  // The old CDATE is removed and the new one added at the end, so PATH moves to the front.
  EXPECT_EQ(run.block, Padded("PATH=/bin\0CDATE=01/22/96\0CTIME=02:05 pm\0\0"s, 64));
  EXPECT_EQ(run.result.err, "");
}

TEST(EnvCommands, TimeVarStoresTheTwelveHourTimeWithoutSeconds) {
  struct Case {
    const char* when;
    // Exactly noon is written "n." and exactly midnight "m.". Seconds are cut off, not rounded:
    // 13:05:59 gives 01:05.
    std::string value;
  } cases[] = {{"1996-01-22 13:05:59", "01:05 pm"},
               {"1996-01-22 12:00:00", "12:00 n."},
               {"1996-01-22 00:00:00", "12:00 m."},
               {"1996-01-22 09:41:07", "09:41 am"}};
  for (const Case& c : cases) {
    const EnvRun run = RunWithBlock({"timevar"}, std::string(32, '\0'), true, c.when);
    EXPECT_EQ(ReportLines(run.result), (Lines{kTimeSet})) << c.when;
    EXPECT_EQ(run.block, Padded("CTIME=" + c.value + '\0', 32)) << c.when;
  }
}

TEST(EnvCommands, WithoutTheShellsBlockNothingIsClaimed) {
  const EnvRun none = RunWithBlock({"DATEVAR"}, "", false);
  // A variable that could not be set is reported on the screen but does not change the exit
  // status.
  EXPECT_EQ(none.result.status, 0);
  EXPECT_EQ(ReportLines(none.result), (Lines{kDateError}));
  const EnvRun both = RunWithBlock({"DT"}, "", false);
  EXPECT_EQ(both.result.status, 0);
  EXPECT_EQ(ReportLines(both.result), (Lines{kDateError, kTimeError}));
  // A file that is not there stays not there.
  RunOptions options;
  options.args = {"DATEVAR"};
  const std::string dir = MakeTempDir();
  options.directory = dir;
  options.env = {"QUILLO_SHELL_ENV=" + dir + "/missing"};
  const RunResult missing = RunQuillo(options);
  EXPECT_EQ(ReportLines(missing), (Lines{kDateError}));
  EXPECT_FALSE(PathExists(dir + "/missing"));
}

TEST(EnvCommands, NoRoomLeavesTheFileUntouched) {
  // 26 bytes in a 32-byte block: the longer value does not fit, the old
  // one stays.
  const std::string block = "PATH=/usr/bin/xy\0CDATE=1\0\0"s;
  // PATH takes 17 bytes with its NUL and the new CDATE 15, which makes 32. The closing NUL would
  // be byte 33, one too many.
  const EnvRun run = RunWithBlock({"DATEVAR"}, block);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(ReportLines(run.result), (Lines{kDateError}));
  EXPECT_EQ(run.block, block) << "byte for byte, not even padded";
}

TEST(EnvCommands, InDtTheTwoVariablesAreIndependent) {
  const EnvRun run = RunWithBlock({"DT"}, std::string(16, '\0'));
  EXPECT_EQ(ReportLines(run.result), (Lines{kDateSet, kTimeError}));
  // CDATE=01/22/96 is 14 characters; with its own NUL and the closing one it fills the 16 bytes
  // exactly, leaving no room for CTIME.
  EXPECT_EQ(run.block, "CDATE=01/22/96\0\0"s);
}

TEST(EnvCommands, NodisplaySetsTheVariableSilently) {
  const EnvRun run = RunWithBlock({"DATEVAR"}, std::string(32, '\0'), true, kMonday, "NODISPLAY\r\n");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(ReportLines(run.result), Lines{});
  EXPECT_EQ(run.block, Padded("CDATE=01/22/96\0"s, 32));
}

TEST(EnvCommands, TheBlockFileIsReplacedWithItsPermissions) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/shell.env";
  WriteFile(path, std::string(20, '\0'));
  // An unusual mode, so that a new file with default permissions would not match it by chance.
  chmod(path.c_str(), 0604);
  const ino_t before = Inode(path);
  RunOptions options;
  options.args = {"DATEVAR"};
  options.faketime = kMonday;
  options.directory = dir;
  options.env = {"QUILLO_SHELL_ENV=" + path};
  RunQuillo(options);
  // The 20-byte block grows to 32, the next multiple of 16.
  EXPECT_EQ(ReadFile(path), Padded("CDATE=01/22/96\0"s, 32)) << "the whole block, in paragraphs";
  // A different inode shows that a new file took the old one's place instead of being written
  // over.
  EXPECT_NE(Inode(path), before);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(EnvCommands, ABlockThatCouldNotBeWrittenBackIsNotClaimed) {
  // The block's directory is closed to the program: the change would be
  // lost, so the command says it failed and the file stays as it was.
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/shell.env";
  const std::string block(32, '\0');
  WriteFile(path, block);
  WriteFile(dir + "/QUILLO.CFG", "");
  // Replacing the block means creating a file in this directory, which mode 0555 forbids to anyone
  // but root; hence the unprivileged run. The configuration has to be written before this.
  chmod(dir.c_str(), 0555);
  RunOptions options;
  options.args = {"DATEVAR"};
  options.faketime = kMonday;
  options.directory = dir;
  options.env = {"QUILLO_SHELL_ENV=" + path};
  options.unprivileged = true;
  const RunResult result = RunQuillo(options);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReportLines(result), (Lines{kDateError})) << result.out << result.err;
  EXPECT_EQ(ReadFile(path), block);
}

}  // namespace
