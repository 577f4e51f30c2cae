// What guards a file survives every way the program writes it anew (a
// stamp whose fields grow, MAKEHELP's QUILLO.HLP, the shell's block file)
// and a stamp in place: its mode, its POSIX access list and its extended
// attributes. An attribute the run may not give a new file makes it
// refuse before anything changes, never write the file looser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

constexpr char kToday[] = "1996-01-22 14:05:09";
constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kNote[] = "user.quillo-test";

// An access list as the system keeps it: a version, then entries of tag,
// permissions and id, in the order of their tags.
std::string AccessList(const std::vector<std::vector<uint32_t>>& entries) {
  std::string bytes;
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const std::vector<uint32_t>& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return bytes;
}

constexpr uint32_t kNoId = 0xFFFFFFFF;
// Mode 640 with read and write for the user daemon (1): the mask is rw.
const std::string kDaemonMayWrite =
    AccessList({{0x01, 6, kNoId}, {0x02, 6, 1}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none: "s + std::strerror(errno) + ")" : std::string(value, static_cast<size_t>(n));
}

// One way the program writes a file: the file, its old text, the words
// and the environment of the run.
struct Writer {
  const char* what;
  const char* file;
  std::string text;
  std::vector<std::string> args;
  bool shell_block;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"stamp, fields grow", "f.txt", "Row ~~ at ``\r\n", {"TEXT", "f.txt"}, false},
      {"stamp in place", "f.txt", "Row ~01/21/96~ at `10:26 pm`\r\n", {"TEXT", "f.txt"}, false},
      {"MAKEHELP", "QUILLO.HLP", "old help\r\n", {"MAKEHELP"}, false},
      {"shell block", "shell.env", std::string(20, '\0'), {"DATEVAR"}, true},
  };
  return writers;
}

RunResult RunWriter(const Writer& w, const std::string& dir, bool unprivileged) {
  RunOptions options;
  options.args = w.args;
  options.faketime = kToday;
  options.directory = dir;
  options.unprivileged = unprivileged;
  if (w.shell_block) options.env = {"QUILLO_SHELL_ENV=" + dir + "/" + w.file};
  return RunQuillo(options);
}

std::string WriterDir(const Writer& w) {
  const std::string dir = MakeTempDir();
  chmod(dir.c_str(), 0777);
  WriteFile(dir + "/QUILLO.CFG", "");
  chmod((dir + "/QUILLO.CFG").c_str(), 0644);
  WriteFile(dir + "/" + w.file, w.text);
  return dir;
}

TEST(Attributes, TheAccessListAndAttributesOfAFileAreKept) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    const std::string dir = WriterDir(w);
    const std::string path = dir + "/" + w.file;
    chmod(path.c_str(), 0640);
    if (setxattr(path.c_str(), kAccessList, kDaemonMayWrite.data(), kDaemonMayWrite.size(), 0) != 0 ||
        setxattr(path.c_str(), kNote, "kept", 4, 0) != 0) {
      GTEST_SKIP() << "this file system keeps no access lists or user attributes: " << std::strerror(errno);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const RunResult result = RunWriter(w, dir, false);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile(path), w.text);
    EXPECT_EQ(Attribute(path, kAccessList), kDaemonMayWrite);
    EXPECT_EQ(Attribute(path, kNote), "kept");
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  }
}

// A directory whose default access list would open a new file to others:
// a file without an access list of its own gets none.
TEST(Attributes, ANewFileTakesNothingFromItsDirectorysDefaultList) {
  const std::string everyone_writes =
      AccessList({{0x01, 7, kNoId}, {0x04, 7, kNoId}, {0x10, 7, kNoId}, {0x20, 7, kNoId}});
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    const std::string dir = WriterDir(w);
    const std::string path = dir + "/" + w.file;
    chmod(path.c_str(), 0600);
    if (setxattr(dir.c_str(), "system.posix_acl_default", everyone_writes.data(), everyone_writes.size(), 0) != 0) {
      GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
    }
    const RunResult result = RunWriter(w, dir, false);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(getxattr(path.c_str(), kAccessList, nullptr, 0), -1);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
  }
}

// A file capability only a privileged run may set on a file: an
// ordinary user's new file could not carry it, so nothing is written.
TEST(Attributes, AnAttributeThatCannotBeCarriedRefusesTheFileUntouched) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability and run as another user";
  // Revision 2, CAP_CHOWN permitted.
  const std::string capability = "\x00\x00\x00\x02\x01\x00\x00\x00"s + std::string(12, '\0');
  for (const Writer& w : Writers()) {
    if (w.text.find("~~") == std::string::npos && w.args[0] == "TEXT") continue;  // in place: nothing new
    SCOPED_TRACE(w.what);
    const std::string dir = WriterDir(w);
    const std::string path = dir + "/" + w.file;
    chmod(path.c_str(), 0666);
    if (setxattr(path.c_str(), "security.capability", capability.data(), capability.size(), 0) != 0) {
      GTEST_SKIP() << "cannot set a file capability here: " << std::strerror(errno);
    }
    const RunResult result = RunWriter(w, dir, true);
    // A block that cannot be written back is a lost change: a write error.
    EXPECT_EQ(result.status, w.shell_block ? 101 : 5) << result.err;
    EXPECT_NE(result.err.find(w.file), std::string::npos) << result.err;
    if (!w.shell_block) {
      EXPECT_NE(result.err.find("cannot keep the access list and attributes of "), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(path), w.text);
    EXPECT_EQ(Attribute(path, "security.capability"), capability);
    EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"QUILLO.CFG", w.file}));
  }
}

}  // namespace
