// scripts/install-deps for a user who is neither root nor has sudo: it
// names the command to run as root and fails, and never starts apt-get.
// The script runs on a PATH of its own, where no package is installed,
// `id` says a plain user and there is no sudo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.h"

namespace {

void Script(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

TEST(InstallDeps, WithoutRootOrSudoPrintsTheCommandAndFails) {
  const std::string bin = MakeTempDir();
  Script(bin + "/dpkg-query", "exit 1\n");
  Script(bin + "/id", "echo 1000\n");
  Script(bin + "/apt-get", "echo \"apt-get was run\" >&2; exit 0\n");
  for (const char* tool : {"bash", "grep", "env"}) {
    ASSERT_EQ(symlink((std::string("/bin/") + tool).c_str(), (bin + "/" + tool).c_str()), 0) << tool;
  }
  RunOptions options;
  options.binary = "/usr/bin/env";
  options.args = {"PATH=" + bin, "bash", std::string(QUILLO_SOURCE_DIR) + "/scripts/install-deps"};
  const RunResult result = RunQuillo(options);
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.err.find("apt-get was run"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\n  apt-get install -y --no-install-recommends g++ cmake make libgtest-dev "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(" libhowardhinnant-date-dev "), std::string::npos) << result.err;
}

}  // namespace
