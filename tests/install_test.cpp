// The install tree: `cmake --install` into a temporary prefix puts the
// binary, the man page, the shell integration and the completion in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_binary.h"

namespace {

std::string BuildDirectory() {
  const std::string binary = QUILLO_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(Install, PutsEveryFileUnderThePrefix) {
  const std::string prefix = MakeTempDir();
  ASSERT_EQ(Shell("cmake --install '" + BuildDirectory() + "' --prefix '" + prefix + "' >/dev/null"), 0);
  EXPECT_TRUE(PathExists(prefix + "/bin/quillo"));
  EXPECT_TRUE(PathExists(prefix + "/share/man/man1/quillo.1"));
  EXPECT_TRUE(PathExists(prefix + "/share/bash-completion/completions/quillo"));
  if (PathExists(std::string(QUILLO_SOURCE_DIR) + "/shell/quillo.sh")) {
    EXPECT_TRUE(PathExists(prefix + "/share/quillo/quillo.sh"));
  }
  // The man page renders without a warning.
  EXPECT_EQ(Shell("test -z \"$(groff -man -ww -z '" + prefix + "/share/man/man1/quillo.1' 2>&1)\""), 0);
  // The installed binary runs from there, its files in the user's directory.
  RunOptions options;
  options.binary = prefix + "/bin/quillo";
  options.args = {"SHOWCFG"};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
}

TEST(Install, CompletionOffersTheCommandWords) {
  const std::string script = std::string(QUILLO_SOURCE_DIR) + "/shell/quillo-completion.bash";
  const std::string command =
      "bash -c 'set -e; . \"" + script + "\"; COMP_WORDS=(quillo sho); COMP_CWORD=1; _quillo; "
      "test \"${COMPREPLY[*]}\" = \"SHOWCFG SHOWDATE\"; COMP_WORDS=(quillo calendar \"\"); COMP_CWORD=2; "
      "_quillo; test \"${COMPREPLY[*]}\" = \"E J\"'";
  EXPECT_EQ(Shell(command), 0);
}

}  // namespace
