// Where QUILLO.CFG and QUILLO.ERR live for a program installed where the
// user cannot write, and the line for people after a run-time error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

constexpr char kMonday[] = "1996-01-22 14:05:09";
constexpr char kHint[] = " (set QUILLO_HOME to a directory you can write)";
constexpr uid_t kNobody = 65534;

int Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The binary copied into a directory the running user may read but not
// write (the user is nobody when the tests run as root), and a home
// directory of that user's own.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = MakeTempDir();
    bin_ = prefix_ + "/bin";
    home_ = prefix_ + "/home";
    work_ = prefix_ + "/work";
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(work_.c_str(), 0777), 0);
    chmod(prefix_.c_str(), 0755);
    chmod(work_.c_str(), 0777);
    ASSERT_EQ(std::system(("cp '" QUILLO_BINARY "' '" + bin_ + "/quillo'").c_str()), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(home_.c_str(), kNobody, kNobody), 0);
    } else {
      chmod(bin_.c_str(), 0555);  // the user's own directory, closed
    }
  }
  void TearDown() override { chmod(bin_.c_str(), 0755); }

  RunResult Run(const std::vector<std::string>& args, std::vector<std::string> env) {
    RunOptions options;
    options.binary = bin_ + "/quillo";
    options.args = args;
    options.faketime = kMonday;
    options.directory = work_;
    // Empty counts as unset; a test's own value stands alone, as a
    // variable given twice is read differently by different loaders.
    const bool own_home = std::any_of(env.begin(), env.end(), [](const std::string& e) {
      return e.rfind("QUILLO_HOME=", 0) == 0;
    });
    if (!own_home) env.push_back("QUILLO_HOME=");
    options.env = env;
    options.unprivileged = true;
    return RunQuillo(options);
  }
  std::string Location(const RunResult& result) {
    for (const std::string& line : SplitLines(result.out)) {
      if (line.rfind("Location: ", 0) == 0) return line.substr(10);
    }
    return "(none)";
  }

  std::string prefix_, bin_, home_, work_;
};

TEST_F(Installed, KeepsTheFilesInTheUsersConfigurationDirectory) {
  const RunResult dow = Run({"DOW"}, {"HOME=" + home_});
  EXPECT_EQ(dow.status, 2) << dow.err;
  EXPECT_EQ(dow.err, "");
  const std::string dir = home_ + "/.config/quillo";
  EXPECT_TRUE(Contains(ReadFile(dir + "/QUILLO.ERR"), "QUILLO.CFG not found! Used defaults"));
  EXPECT_EQ(Mode(home_ + "/.config"), 0700);
  EXPECT_EQ(Mode(dir), 0700);
  EXPECT_FALSE(PathExists(bin_ + "/QUILLO.ERR"));
  EXPECT_EQ(Location(Run({"SHOWCFG"}, {"HOME=" + home_})), dir + "/");
}

TEST_F(Installed, FollowsAnAbsoluteXdgConfigHome) {
  const std::string xdg = home_ + "/xdg";
  EXPECT_EQ(Location(Run({"SHOWCFG"}, {"HOME=" + home_, "XDG_CONFIG_HOME=" + xdg})), xdg + "/quillo/");
  EXPECT_TRUE(PathExists(xdg + "/quillo/QUILLO.ERR"));
  // Empty or relative, it counts as unset.
  for (const char* value : {"", "relative/dir"}) {
    EXPECT_EQ(Location(Run({"SHOWCFG"}, {"HOME=" + home_, std::string("XDG_CONFIG_HOME=") + value})),
              home_ + "/.config/quillo/")
        << value;
  }
}

TEST_F(Installed, AConfigurationBesideTheProgramServesEveryUser) {
  chmod(bin_.c_str(), 0755);
  WriteFile(bin_ + "/quillo.cfg", "NODISPLAY\r\n");  // found without regard to case
  if (geteuid() != 0) chmod(bin_.c_str(), 0555);
  const RunResult result = Run({"SHOWCFG"}, {"HOME=" + home_});
  EXPECT_EQ(Location(result), bin_ + "/");
  EXPECT_TRUE(Contains(result.out, "Screen Display is set OFF"));
  EXPECT_FALSE(PathExists(home_ + "/.config"));
}

// A program directory the user may write is no reason to write there: only
// a QUILLO.CFG put beside the program makes it Location.
TEST_F(Installed, AWritableProgramDirectoryWithoutAConfigurationStaysUntouched) {
  chmod(bin_.c_str(), 0777);
  const RunResult result = Run({"DOW"}, {"HOME=" + home_});
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(PathExists(bin_ + "/QUILLO.ERR"));
  EXPECT_TRUE(PathExists(home_ + "/.config/quillo/QUILLO.ERR"));
}

// A relative QUILLO_HOME would name another directory in every working
// directory: it counts as unset, and one line on standard error says so.
TEST_F(Installed, ARelativeQuilloHomeCountsAsUnset) {
  for (const std::string value : {"~/q", "rel/dir", "."}) {
    const RunResult result = Run({"SHOWCFG"}, {"QUILLO_HOME=" + value, "HOME=" + home_});
    EXPECT_EQ(result.status, 0) << value << result.err;
    EXPECT_EQ(Location(result), home_ + "/.config/quillo/") << value;
    EXPECT_EQ(result.err, "quillo: QUILLO_HOME is not an absolute path, so it is not used: " + value + "\n");
    EXPECT_FALSE(PathExists(work_ + "/~")) << value;
    EXPECT_FALSE(PathExists(work_ + "/rel")) << value;
    EXPECT_FALSE(PathExists(work_ + "/QUILLO.ERR")) << value;
  }
}

// Where the user's configuration directory cannot be made or written
// (a service without HOME whose home is /nonexistent, a read-only home)
// there is no Location: the defaults hold, nothing is written anywhere
// (beside the program least of all), one line says so, and the command
// ends with its own result: DOW's exit code is the weekday.
TEST_F(Installed, WithoutAUsableHomeThereIsNoLocation) {
  const std::string closed_home = prefix_ + "/closed";
  const std::string closed_config = prefix_ + "/closed-config";
  ASSERT_EQ(mkdir(closed_home.c_str(), 0555), 0);
  ASSERT_EQ(mkdir(closed_config.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((closed_config + "/.config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((closed_config + "/.config/quillo").c_str(), 0555), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(closed_home.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown((closed_config + "/.config/quillo").c_str(), kNobody, kNobody), 0);
  }
  const std::string no_location =
      "; the defaults are used and no error log is kept (set QUILLO_HOME to a directory you can write)\n";
  struct Case {
    std::vector<std::string> env;
    std::string err;
    bool as_root_only;  // the user database's home is nobody's /nonexistent
  } cases[] = {
      {{}, "quillo: cannot create directory /nonexistent: Permission denied" + no_location, true},
      {{"HOME=/nonexistent"}, "quillo: cannot create directory /nonexistent: Permission denied" + no_location},
      {{"HOME=" + closed_home}, "quillo: cannot create directory " + closed_home + "/.config: Permission denied" +
                                    no_location},
      {{"HOME=" + closed_config}, "quillo: cannot write into directory " + closed_config +
                                      "/.config/quillo: Permission denied" + no_location},
      {{"HOME=" + home_, "XDG_CONFIG_HOME=/nonexistent/xdg"},
       "quillo: cannot create directory /nonexistent: Permission denied" + no_location},
  };
  for (const Case& c : cases) {
    const std::string what = c.env.empty() ? "no HOME" : c.env[0];
    if (c.as_root_only && geteuid() != 0) continue;  // the user's own home would be written
    const RunResult dow = Run({"DOW"}, c.env);
    EXPECT_EQ(dow.status, 2) << what << ": " << dow.err;  // Monday
    EXPECT_TRUE(Contains(dow.out, "Week Day # 2")) << what;
    EXPECT_EQ(dow.err, c.err) << what;
    EXPECT_EQ(Run({"SHOWDATE"}, c.env).status, 0) << what;
  }
  EXPECT_FALSE(PathExists(bin_ + "/QUILLO.ERR"));
  EXPECT_FALSE(PathExists(work_ + "/QUILLO.ERR"));
  EXPECT_FALSE(PathExists(closed_home + "/.config"));
  EXPECT_EQ(DirectoryNames(closed_config + "/.config/quillo"), std::vector<std::string>{});
  EXPECT_EQ(DirectoryNames(bin_), std::vector<std::string>{"quillo"});
  if (geteuid() != 0) GTEST_SKIP() << "the user database's home of the running user is a real one: run as root";
}

// A Location the user chose that cannot be written stays a run-time error,
// with the line for people: QUILLO_HOME, or a QUILLO.CFG put beside the
// program in a directory the user may not write.
TEST_F(Installed, ALocationTheUserChoseThatCannotBeWrittenIsAnError) {
  const RunResult home = Run({"DOW"}, {"QUILLO_HOME=/nonexistent/q", "HOME=" + home_});
  EXPECT_EQ(home.status, 5);
  EXPECT_EQ(home.err, "Runtime error 005 at 0000:0260.\nquillo: cannot create directory /nonexistent: Permission denied" +
                          std::string(kHint) + "\n");
  chmod(bin_.c_str(), 0755);
  WriteFile(bin_ + "/QUILLO.CFG", "");
  if (geteuid() != 0) chmod(bin_.c_str(), 0555);
  const RunResult beside = Run({"TEXT", "missing.txt"}, {"HOME=" + home_});
  EXPECT_EQ(beside.status, 5);
  EXPECT_TRUE(Contains(beside.err, "quillo: cannot create " + bin_ + "/QUILLO.ERR: Permission denied" + kHint + "\n"))
      << beside.err;
  EXPECT_FALSE(PathExists(home_ + "/.config"));
}

TEST_F(Installed, QuilloHomeIsMadeWithItsParentsWhenFirstWritten) {
  const std::string dir = home_ + "/a/b";
  RunOptions options;
  options.binary = bin_ + "/quillo";
  options.args = {"SHOWCFG"};
  options.directory = work_;
  options.env = {"QUILLO_HOME=" + dir, "HOME=" + home_};
  options.unprivileged = true;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Location(result), dir + "/");
  EXPECT_EQ(Mode(home_ + "/a"), 0700);
  EXPECT_EQ(Mode(dir), 0700);
  EXPECT_TRUE(PathExists(dir + "/QUILLO.ERR"));
  // A run that writes nothing makes nothing.
  options.env = {"QUILLO_HOME=" + home_ + "/unused", "HOME=" + home_};
  options.args = {"--version"};
  EXPECT_EQ(RunQuillo(options).status, 0);
  EXPECT_FALSE(PathExists(home_ + "/unused"));
}

// The line for people names the file, the system's reason and, for
// Location, the cure; other files get no such hint.
TEST(LineForPeople, NamesTheFileAndTheReason) {
  const std::string home = MakeTempDir();
  WriteFile(home + "/blocker", "a file where a directory should be");
  struct Case {
    std::string quillo_home;
    std::vector<std::string> args;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {home + "/blocker/sub", {"DOW"}, 3,
       "quillo: cannot create directory " + home + "/blocker/sub: Not a directory" + kHint},
      {home + "/blocker", {"DOW"}, 3, "quillo: cannot create directory " + home + "/blocker: Not a directory" + kHint},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.args = c.args;
    options.env = {"QUILLO_HOME=" + c.quillo_home};
    const RunResult result = RunQuillo(options);
    EXPECT_EQ(result.status, c.status) << c.quillo_home;
    const std::vector<std::string> lines = SplitLines(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0].rfind("Runtime error 00", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST(LineForPeople, AFileOutsideLocationGetsNoHint) {
  const std::string dir = MakeTempDir();
  const std::string home = MakeTempDir();
  WriteFile(home + "/QUILLO.CFG", "");
  mkdir((dir + "/QUILLO.HLP").c_str(), 0755);  // a directory in the help file's place
  RunOptions options;
  options.args = {"MAKEHELP"};
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + home};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 5);
  const std::vector<std::string> lines = SplitLines(result.err);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[1].rfind("quillo: cannot ", 0), 0u) << lines[1];
  EXPECT_TRUE(Contains(lines[1], "QUILLO.")) << lines[1];
  EXPECT_FALSE(Contains(lines[1], "QUILLO_HOME")) << lines[1];
}

}  // namespace
