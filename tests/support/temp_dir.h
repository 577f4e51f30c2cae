// Temporary directories for tests, removed with everything in them
// whether the test passed or failed.
#pragma once

#include <sys/types.h>

#include <string>

// A fresh private directory under /tmp, or `parent` for another file
// system (quillo-test-XXXXXX), removed with all it holds when the object
// goes, whatever modes the test left on it. Only the process that made it
// removes it: a forked child that ends with exit() leaves its parent's
// directory alone. Throws std::runtime_error when it cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& parent = "/tmp");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
  pid_t owner_;
};

// Removes `path` and everything below it without following links, opening
// up directories the test closed and unmounting a file system mounted
// there. False when something stayed.
bool RemoveTree(const std::string& path);

// A fresh directory that lasts until the end of the running test (or of
// the test program, when made outside a test): for the many tests that
// only need a path.
std::string MakeTempDir();
