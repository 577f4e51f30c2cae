#include "support/temp_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The directories MakeTempDir handed out: those of the running test, and
// those made outside any test, which last as long as the program.
struct Handed {
  std::mutex lock;
  std::vector<std::unique_ptr<TempDir>> test;
  std::vector<std::unique_ptr<TempDir>> program;
};

Handed& HandedOut() {
  static Handed handed;
  return handed;
}

// Removes the running test's directories when it ends, after its fixture
// has torn down, whether it passed, failed or skipped.
class RemoveAtTestEnd : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    std::vector<std::unique_ptr<TempDir>> ending;
    {
      std::lock_guard<std::mutex> guard(HandedOut().lock);
      ending.swap(HandedOut().test);
    }
  }
};

const bool kListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new RemoveAtTestEnd);
  return true;
}();

}  // namespace

TempDir::TempDir(const std::string& parent) : owner_(getpid()) {
  std::string pattern = parent + "/quillo-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp in " + parent + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (getpid() != owner_) return;
  if (!RemoveTree(path_)) std::fprintf(stderr, "could not remove the temporary directory %s\n", path_.c_str());
}

bool RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  chmod(path.c_str(), 0700);  // a directory the test closed, to list and empty it
  bool removed = true;
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  } else {
    removed = false;
  }
  for (const std::string& name : names) removed = RemoveTree(path + "/" + name) && removed;
  if (rmdir(path.c_str()) == 0) return removed;
  if (errno == EBUSY && umount2(path.c_str(), MNT_DETACH) == 0 && rmdir(path.c_str()) == 0) return removed;
  return false;
}

std::string MakeTempDir() {
  auto dir = std::make_unique<TempDir>();
  const std::string path = dir->path();
  const bool in_test = testing::UnitTest::GetInstance()->current_test_info() != nullptr;
  std::lock_guard<std::mutex> guard(HandedOut().lock);
  (in_test ? HandedOut().test : HandedOut().program).push_back(std::move(dir));
  return path;
}
