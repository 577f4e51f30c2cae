// The POSIX host's conventional memory: the image of platform/common, with
// the shell's environment block read from the file named by
// QUILLO_SHELL_ENV; a changed block goes back to that file when the program
// ends. Asked by the shell function (QUILLO_SHELL_FD), the block is the
// program's own environment instead, and the changes go back as shell
// assignments on the descriptor the function gave.
#include "platform/posix/memory_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/shell_reply.h"

namespace {

constexpr char kShellEnvVariable[] = "QUILLO_SHELL_ENV";

// The file the shell's block came from; empty when there is none. And
// the file a write-back replaces, the one a symbolic link led to when the
// block was read (worked out once: the walk costs a call a part).
std::string g_shell_path;
std::string g_shell_target;
// The shell function's descriptor for the changes (-1: the file's way),
// and the block as the program's environment gave it.
int g_reply_fd = -1;
std::vector<uint8_t> g_reply_original;

// The whole file, when it is a regular file that fits an environment
// block; anything else counts as a file that cannot be read.
bool ReadShellFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kLargestEnvironment);
  bytes.clear();
  uint8_t buffer[4096];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    ok = bytes.size() <= kLargestEnvironment;
  }
  close(fd);
  return ok;
}

// The file a write-back replaces: the one a symbolic link leads to.
std::string ReplaceTarget(const std::string& path) {
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return target;
}

// Writes `bytes` over the file itself when that cannot leave it half
// written: a regular file of one name and exactly the block's size, with
// the whole block in one page, which the system copies in one piece (a
// signal, even SIGKILL, lands before or after it). Mode, owner and links
// stay as they are. False when it is not such a file or the write did not
// happen whole: a new file then takes its place.
bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  if (bytes.empty() || page <= 0 || bytes.size() > static_cast<size_t>(page)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
               st.st_size == static_cast<off_t>(bytes.size());
  if (whole) {
    ssize_t n;
    do {
      n = pwrite(fd, bytes.data(), bytes.size(), 0);
    } while (n < 0 && errno == EINTR);
    whole = n == static_cast<ssize_t>(bytes.size());
  }
  if (close(fd) != 0) whole = false;
  return whole;
}

// Replaces the file with `bytes` so that it holds either the old block or
// the new one at every moment: in place where that is safe, else a new
// file beside it, with the old file's permissions, renamed over it. A
// symbolic link stays a link to the file. The file is a short-lived
// exchange with the shell function, read right after the run, so it is
// not forced to the disk.
bool ReplaceFile(const std::string& target, const std::vector<uint8_t>& bytes) {
  if (WriteInPlace(target, bytes)) return true;
  // A file the user may not write is not replaced either, though the
  // directory would take a new one.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;
  return posix_files::ReplaceWithBytes(target, bytes.data(), bytes.size());
}

// The block from QUILLO_SHELL_ENV. A block that could not be written back
// would make a change that is lost look like success: a file in a
// directory the program may not write to counts as one that cannot be read.
bool ReadShellBlock(std::vector<uint8_t>& bytes) {
  const char* path = std::getenv(kShellEnvVariable);
  if (path == nullptr || *path == '\0' || !ReadShellFile(path, bytes)) return false;
  const std::string target = ReplaceTarget(path);
  if (access((posix_files::DirectoryPart(target) + ".").c_str(), W_OK) != 0) return false;
  g_shell_path = path;
  g_shell_target = target;
  return true;
}

// The block from the program's own environment: the shell's exported
// variables, which is what the shell function would have written.
bool ReadEnvironmentBlock(std::vector<uint8_t>& bytes) {
  bytes = BlockFromEnvironment(environ);
  g_reply_original = bytes;
  return true;
}

// Hands the changes back to the function, every run: "taken" with no
// change is how it knows the program understood it. A reader that has
// gone is a failure to report, not a signal that ends the run.
bool FinishReply() {
  std::vector<uint8_t> block;
  if (!ShellBlockChanged(block)) block = g_reply_original;
  IgnoreBrokenPipe();
  const std::string reply = ShellAssignments(g_reply_original, block);
  if (!posix_files::WriteWhole(g_reply_fd, reply.data(), reply.size())) {
    WriteErrorLine(std::string("quillo: cannot hand the shell's variables back: ") + std::strerror(errno));
    return false;
  }
  ShellBlockWritten();
  return true;
}

}  // namespace

void StartMemoryImage() {
  g_shell_path.clear();
  g_shell_target.clear();
  g_reply_original.clear();
  g_reply_fd = ShellReplyDescriptor();
  StartMemoryImageFrom(g_reply_fd >= 0 ? ReadEnvironmentBlock : ReadShellBlock);
}

bool FinishMemoryImage() {
  if (g_reply_fd >= 0) return FinishReply();
  std::vector<uint8_t> block;
  if (!ShellBlockChanged(block)) return true;
  if (!ReplaceFile(g_shell_target, block)) {
    WriteErrorLine("quillo: cannot write the shell's environment file " + g_shell_path + ": " + std::strerror(errno));
    return false;
  }
  ShellBlockWritten();
  return true;
}
