// --help and --version as the only argument answer as Unix tools do; every
// other command line is the program's as always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_table.h"
#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

// Each test but the last starts the program through this helper, with QUILLO_HOME pointing into a
// fresh temporary directory. The tests then compare exit status and output, and look in that home
// for what the run left behind. The last test goes through a shell, because it needs standard
// output redirected.
RunResult RunWith(const std::vector<std::string>& args, const std::string& home) {
  RunOptions options;
  options.args = args;
  options.env = {"QUILLO_HOME=" + home};
  return RunQuillo(options);
}

TEST(UnixOptions, HelpListsEveryCommandWordAndWhereToReadMore) {
  // MakeTempDir creates only the parent, so "home" exists afterwards only if the run created it.
  const std::string home = MakeTempDir() + "/home";
  const RunResult result = RunWith({"--help"}, home);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Usage: quillo COMMAND [ARGUMENT] [OPTION]");
  for (int row = 0; row < kCommandCount; ++row) {
    const std::string word = kCommandTable[row].Word;
    int found = 0;
    for (const std::string& line : lines) {
      // Position 0 makes rfind a prefix test. The trailing space stops a word such as DOW from
      // matching a line for a longer word starting with DOW.
      if (line.rfind("  " + word + " ", 0) == 0) ++found;
    }
    EXPECT_EQ(found, 1) << word;
  }
  EXPECT_NE(result.out.find("man quillo and quillo '?' tell more"), std::string::npos);
  EXPECT_FALSE(PathExists(home)) << "nothing is logged";
}

TEST(UnixOptions, VersionIsOneLine) {
  const std::string home = MakeTempDir() + "/home";
  const RunResult result = RunWith({"--version"}, home);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "quillo 1.03\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(PathExists(home));
}

TEST(UnixOptions, OtherSpellingsAndMoreWordsAreCommandWordsAsBefore) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help", "DOW"}, {"--HELP"}, {"-h"}, {"--version", "x"}, {"-V"}}) {
    // Here the home already exists, so the log file itself is checked.
    const std::string home = MakeTempDir();
    const RunResult result = RunWith(args, home);
    EXPECT_EQ(result.status, 99) << args[0];
    EXPECT_NE(result.out.find("Invalid Command"), std::string::npos) << args[0];
    EXPECT_TRUE(PathExists(home + "/QUILLO.ERR")) << args[0];
  }
}

TEST(UnixOptions, AnAnswerThatCannotBeWrittenIsNoSuccess) {
  QUILLO_SKIP_UNDER_EMULATOR("a shell");
  // Writes to /dev/full fail with ENOSPC; the shell's test turns exit status 101 into 0.
  EXPECT_EQ(std::system(("'" QUILLO_BINARY "' --version >/dev/full 2>/dev/null; test $? = 101")), 0);
}

}  // namespace
