// The tests' temporary directories: removed whole whatever the test left
// in them, never anything a link in them points to, and never by a forked
// child.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/run_binary.h"

namespace {

TEST(TempDir, GoesWithClosedFoldersInsideButNotWhatLinksPointTo) {
  const TempDir outside;
  WriteFile(outside.path() + "/kept", "kept");
  // Declared out here because the end of the inner block destroys `dir`, and the checks after it
  // still need the path.
  std::string path;
  {
    const TempDir dir;
    path = dir.path();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "private";
    ASSERT_EQ(mkdir((path + "/closed").c_str(), 0700), 0);
    WriteFile(path + "/closed/file", "x");
    ASSERT_EQ(mkdir((path + "/closed/deeper").c_str(), 0700), 0);
    chmod((path + "/closed/deeper").c_str(), 0);
    // Without write permission here nothing inside can be unlinked, so removal works only if
    // RemoveTree restores 0700 on each directory before listing it.
    chmod((path + "/closed").c_str(), 0500);
    // RemoveTree uses lstat, so it unlinks the link itself; following it would empty `outside` and
    // lose `kept`.
    ASSERT_EQ(symlink(outside.path().c_str(), (path + "/link").c_str()), 0);
    ASSERT_EQ(symlink((outside.path() + "/kept").c_str(), (path + "/file-link").c_str()), 0);
    ASSERT_EQ(mkfifo((path + "/fifo").c_str(), 0600), 0);
  }
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(ReadFile(outside.path() + "/kept"), "kept");
}

TEST(TempDir, AForkedChildLeavesItsParentsDirectory) {
  auto dir = std::make_unique<TempDir>();
  const std::string path = dir->path();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Runs the destructor in the child, where getpid() differs from the stored owner, so it
    // returns without removing anything.
    dir.reset();
    _exit(0);
  }
  int status = 0;
  // Waiting first ensures the child's reset is over before the path is checked.
  waitpid(child, &status, 0);
  EXPECT_TRUE(PathExists(path));
  dir.reset();
  EXPECT_FALSE(PathExists(path));
}

}  // namespace
