// Every file the program writes, under faults: a full disk (a tiny tmpfs),
// a directory it may not write, a read-only file, and a directory where the
// file should be. Each run ends with the run-time error line and its DOS
// error code (or the command's own message), and nothing already on disk is
// lost: the old text stays in its file or under the temporary name.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using namespace std::string_literals;

constexpr char kMonday[] = "1996-01-22 14:05:09";
const std::string kScreen = "\x1b[1mWelcome ~01/01/80~ at `12:00 am`\x1b[0m\r\n";
const std::string kStamped = "\x1b[1mWelcome ~01/22/96~ at `02:05 pm`\x1b[0m\r\n";
// BBS MISSING's message as its copy on standard error.
const std::string kMissingScreens = "quillo: Could not locate Ansi or Ascii screen MISSING\nquillo: Be sure path is correct!\n";
// Its fields grow when stamped, so the new text goes to a new file.
const std::string kGrowing = "\x1b[1mWelcome ~~ at ``\x1b[0m\r\n";

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

std::string RunTimeError(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d at ", code);
  return text;
}

// A directory on a tmpfs of 64 KiB, filled to the last block so that every
// write of data fails with a full disk. Tests skip where mounting is not
// allowed.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  // Fills what is left of the disk with one file.
  void Fill() {
    FILE* filler = std::fopen((dir_ + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(512, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    // Even a one-byte file cannot be written now.
    FILE* probe = std::fopen((dir_ + "/probe").c_str(), "wb");
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(std::fputc('x', probe) == EOF || std::fflush(probe) != 0);
    std::fclose(probe);
    unlink((dir_ + "/probe").c_str());
  }
  RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    RunOptions options;
    options.args = args;
    options.faketime = kMonday;
    options.directory = dir_;
    options.env = env;
    return RunQuillo(options);
  }
  std::string dir_;
  bool mounted_ = false;
};

TEST_F(FullDisk, TheErrorLogKeepsItsEntriesAndEndsWithAWriteError) {
  WriteFile(dir_ + "/QUILLO.CFG", "");
  // The old log fills its page exactly, so that the entry needs a new one.
  std::string old_log = "Quillo 1.03 Error Log - Created: 01/01/96\r\n";
  while (old_log.size() < 4096) old_log += ">  old entry\r\n";
  old_log.resize(4094);
  old_log += "\r\n";
  WriteFile(dir_ + "/QUILLO.ERR", old_log);
  Fill();
  const RunResult result = Run({"BBS", "MISSING"});
  EXPECT_EQ(result.status, 101);
  // The message's copy, then the run-time error of its log entry.
  EXPECT_TRUE(StartsWith(result.err, kMissingScreens + RunTimeError(101))) << result.err;
  EXPECT_TRUE(StartsWith(ReadFile(dir_ + "/QUILLO.ERR"), old_log));
}

TEST_F(FullDisk, TheErrorLogThatCannotBeCreatedEndsWithAWriteError) {
  WriteFile(dir_ + "/QUILLO.CFG", "");
  Fill();
  const RunResult result = Run({"TEXT", "missing.txt"});
  EXPECT_EQ(result.status, 101);
  EXPECT_TRUE(StartsWith(result.err, "quillo: Could not locate file: MISSING.TXT\nquillo: Be sure path is correct!\n" +
                                         RunTimeError(101)))
      << result.err;
}

TEST_F(FullDisk, TheHelpFileEndsWithAWriteError) {
  Fill();
  const RunResult result = Run({"MAKEHELP"}, {"QUILLO_HOME=" + MakeTempDir()});
  EXPECT_EQ(result.status, 101);
  EXPECT_TRUE(StartsWith(result.err, RunTimeError(101))) << result.err;
  EXPECT_EQ(result.out.find("Done!"), std::string::npos);
}

TEST_F(FullDisk, AStampedFileKeepsItsWholeOldText) {
  // The new text does not fit: the old one is still whole under its name.
  // Fields of the same length are written into the file itself, which
  // needs no room.
  WriteFile(dir_ + "/LOGO.ANS", kGrowing);
  WriteFile(dir_ + "/SAME.ANS", kScreen);
  Fill();
  const RunResult result = Run({"BBS", "LOGO"}, {"QUILLO_HOME=" + MakeTempDir()});
  EXPECT_EQ(result.status, 101);
  EXPECT_TRUE(StartsWith(result.err, RunTimeError(101))) << result.err;
  // The line for people names the file being stamped, without a hint.
  EXPECT_NE(result.err.find("\nquillo: cannot write " + dir_ + "/LOGO.ANS: No space left on device\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(dir_ + "/LOGO.ANS"), kGrowing);
  EXPECT_EQ(result.out.find("Done!"), std::string::npos);
  EXPECT_EQ(Run({"BBS", "SAME"}, {"QUILLO_HOME=" + MakeTempDir()}).status, 0);
  EXPECT_EQ(ReadFile(dir_ + "/SAME.ANS"), kStamped);
}

// A caller that closed standard streams (`2>&-`, `>&-`): the stamped file
// is opened while the run fails, and must not take the place of a closed
// stream and get the error lines or the transcript.
TEST_F(FullDisk, ClosedStandardStreamsNeverLandInTheStampedFile) {
  WriteFile(dir_ + "/QUILLO.CFG", "");
  WriteFile(dir_ + "/LOGO.ANS", kGrowing);
  Fill();
  const std::vector<std::vector<int>> cases = {{1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE("closed: " + std::to_string(closed.size()) + " from " + std::to_string(closed.front()));
    const pid_t pid = fork();
    if (pid == 0) {
      for (int fd : closed) close(fd);
      ExecQuillo({"BBS", "LOGO"}, dir_);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << status;
    EXPECT_EQ(ReadFile(dir_ + "/LOGO.ANS"), kGrowing);
  }
}

// A block file shorter than its block needs a new file, which does not
// fit; one of exactly the block's size is written over its own bytes.
TEST_F(FullDisk, TheShellsBlockStaysOldAndTheChangeIsNotClaimed) {
  const std::string block(20, '\0');
  WriteFile(dir_ + "/shell.env", block);
  Fill();
  const RunResult result = Run({"DATEVAR"}, {"QUILLO_HOME=" + MakeTempDir(), "QUILLO_SHELL_ENV=" + dir_ + "/shell.env"});
  EXPECT_EQ(result.status, 101) << "a change that was lost is not success";
  EXPECT_NE(result.err.find("shell.env"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(dir_ + "/shell.env"), block);
}

TEST_F(FullDisk, AWholeBlockIsWrittenInPlace) {
  WriteFile(dir_ + "/shell.env", std::string(32, '\0'));
  Fill();
  const RunResult result = Run({"DATEVAR"}, {"QUILLO_HOME=" + MakeTempDir(), "QUILLO_SHELL_ENV=" + dir_ + "/shell.env"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(dir_ + "/shell.env"), "CDATE=01/22/96\0"s + std::string(17, '\0'));
}

// The program runs as an unprivileged user in a directory it may read but
// not write; the files in it stay as they were.
class ClosedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    chmod(dir_.c_str(), 0777);
  }
  void TearDown() override { chmod(dir_.c_str(), 0755); }
  RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    chmod(dir_.c_str(), 0555);
    RunOptions options;
    options.args = args;
    options.faketime = kMonday;
    options.directory = dir_;
    options.env = env;
    options.unprivileged = true;
    RunResult result = RunQuillo(options);
    chmod(dir_.c_str(), 0777);
    return result;
  }
  std::string OpenHome() {
    const std::string home = MakeTempDir();
    chmod(home.c_str(), 0777);
    WriteFile(home + "/QUILLO.CFG", "");
    chmod((home + "/QUILLO.CFG").c_str(), 0644);
    return "QUILLO_HOME=" + home;
  }
  std::string dir_;
};

TEST_F(ClosedDirectory, TheErrorLogCannotBeCreated) {
  WriteFile(dir_ + "/QUILLO.CFG", "");
  chmod((dir_ + "/QUILLO.CFG").c_str(), 0644);
  const RunResult result = Run({"BBS", "MISSING"});
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(StartsWith(result.err, kMissingScreens + RunTimeError(5))) << result.err;
  EXPECT_FALSE(PathExists(dir_ + "/QUILLO.ERR"));
}

TEST_F(ClosedDirectory, TheHelpFileCannotBeWritten) {
  const RunResult result = Run({"MAKEHELP"}, {OpenHome()});
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(StartsWith(result.err, RunTimeError(5))) << result.err;
  EXPECT_FALSE(PathExists(dir_ + "/QUILLO.HLP"));
}

// A new file cannot be made there, so fields that change length leave
// the screens as they were; fields of the same length are written into
// the file, which the user may write.
TEST_F(ClosedDirectory, StampingLeavesTheScreensAsTheyWere) {
  WriteFile(dir_ + "/LOGO.ANS", kGrowing);
  WriteFile(dir_ + "/NOTE.TXT", kGrowing);
  WriteFile(dir_ + "/SAME.TXT", kScreen);
  chmod((dir_ + "/SAME.TXT").c_str(), 0666);
  chmod((dir_ + "/LOGO.ANS").c_str(), 0666);
  chmod((dir_ + "/NOTE.TXT").c_str(), 0666);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"BBS", "LOGO"}, {"TEXT", "NOTE.TXT"}}) {
    const RunResult result = Run(args, {OpenHome()});
    EXPECT_EQ(result.status, 5) << args[0];
    EXPECT_TRUE(StartsWith(result.err, RunTimeError(5))) << result.err;
  }
  EXPECT_EQ(ReadFile(dir_ + "/LOGO.ANS"), kGrowing);
  EXPECT_EQ(ReadFile(dir_ + "/NOTE.TXT"), kGrowing);
  EXPECT_EQ(Run({"TEXT", "SAME.TXT"}, {OpenHome()}).status, 0);
  EXPECT_EQ(ReadFile(dir_ + "/SAME.TXT"), kStamped);
}

TEST_F(ClosedDirectory, RenamingLeavesTheFile) {
  WriteFile(dir_ + "/RA.LOG", "log\r\n");
  for (const char* command : {"DATENAME", "DOYNAME"}) {
    const RunResult result = Run({command, "RA.LOG"}, {OpenHome()});
    EXPECT_EQ(result.status, 5) << command;
    EXPECT_TRUE(StartsWith(result.err, RunTimeError(5))) << result.err;
    EXPECT_EQ(ReadFile(dir_ + "/RA.LOG"), "log\r\n");
  }
}

// A block file the user may not write, in a directory the user may: the
// block stays as it was and its owner with it.
TEST(ReadOnlyFile, TheShellsBlockIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const std::string dir = MakeTempDir();
  chmod(dir.c_str(), 0777);
  const std::string block(32, '\0');
  WriteFile(dir + "/shell.env", block);
  chmod((dir + "/shell.env").c_str(), 0644);
  RunOptions options;
  options.args = {"DATEVAR"};
  options.directory = dir;
  options.faketime = kMonday;
  WriteFile(dir + "/QUILLO.CFG", "");
  chmod((dir + "/QUILLO.CFG").c_str(), 0644);
  options.env = {"QUILLO_HOME=" + dir, "QUILLO_SHELL_ENV=" + dir + "/shell.env"};
  options.unprivileged = true;
  const RunResult result = RunQuillo(options);
  EXPECT_NE(result.err.find("shell.env"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(dir + "/shell.env"), block);
  struct stat st {};
  ASSERT_EQ(stat((dir + "/shell.env").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// A read-only file in a directory the program may write.
TEST(ReadOnlyFile, TheHelpFileIsNotReplaced) {
  const std::string dir = MakeTempDir();
  chmod(dir.c_str(), 0777);
  WriteFile(dir + "/QUILLO.HLP", "old help\r\n");
  chmod((dir + "/QUILLO.HLP").c_str(), 0444);
  RunOptions options;
  options.args = {"MAKEHELP"};
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + MakeTempDir()};
  options.unprivileged = true;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(StartsWith(result.err, RunTimeError(5))) << result.err;
  EXPECT_EQ(ReadFile(dir + "/QUILLO.HLP"), "old help\r\n");
}

// A directory of the screen's own name is no screen; one under the DOS
// program's temporary name is no hindrance.
TEST(DirectoryInTheWay, StampingStopsBeforeTouchingTheFile) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/LOGO.ANS", kGrowing);
  mkdir((dir + "/LOGO.$$$").c_str(), 0755);
  mkdir((dir + "/MENU.ANS").c_str(), 0755);
  RunOptions options;
  options.args = {"BBS", "LOGO"};
  options.faketime = kMonday;
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + MakeTempDir()};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(dir + "/LOGO.ANS"), kStamped);
  options.args = {"TEXT", "MENU.ANS"};
  const RunResult menu = RunQuillo(options);
  EXPECT_EQ(menu.status, 0);
  EXPECT_NE(menu.out.find("Could not locate file: MENU.ANS"), std::string::npos) << menu.out;
}

TEST(DirectoryInTheWay, RenamingDoesNotMoveTheFileIntoIt) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/RA.LOG", "log\r\n");
  mkdir((dir + "/012296.LOG").c_str(), 0755);  // the name DATENAME gives on that day
  RunOptions options;
  options.args = {"DATENAME", "RA.LOG"};
  options.faketime = kMonday;
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + MakeTempDir()};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(StartsWith(result.err, RunTimeError(5))) << result.err;
  EXPECT_EQ(ReadFile(dir + "/RA.LOG"), "log\r\n");
}

TEST(DirectoryInTheWay, AShellBlockThatIsADirectoryIsNotUsed) {
  const std::string dir = MakeTempDir();
  mkdir((dir + "/shell.env").c_str(), 0755);
  RunOptions options;
  options.args = {"DATEVAR"};
  options.faketime = kMonday;
  options.directory = dir;
  options.env = {"QUILLO_SHELL_ENV=" + dir + "/shell.env"};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Error setting cDate variable!"), std::string::npos) << result.out;
  struct stat st;
  ASSERT_EQ(stat((dir + "/shell.env").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
