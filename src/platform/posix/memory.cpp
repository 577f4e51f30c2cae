// The POSIX host's conventional memory: an image of the first 640 KB laid
// out as DOS would have it when a command shell runs the program, so that
// the environment editor walks and edits it exactly as it walks DOS memory.
// The shell's environment block is the file named by QUILLO_SHELL_ENV;
// a changed block goes back to that file when the program ends.
#include "platform/posix/memory_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/posix/posix_internal.h"

namespace {

constexpr char kShellEnvVariable[] = "QUILLO_SHELL_ENV";

// The shell's environment file and the block it fills.
struct ShellBlock {
  bool present = false;
  std::string path;
  uint32_t address = 0;  // linear address of the block's first byte
  std::vector<uint8_t> original;
};

// kImageBytes of conventional memory once laid out, else null. The zeroed
// pages come from the system (calloc of this size maps them), so only the
// pages the editor touches are ever faulted in.
uint8_t* g_image = nullptr;
uint16_t g_own_psp = 0;
ShellBlock g_shell;
MemoryAccessTrace g_trace = {false, 0, 0};
// Most commands never look at the shell's environment, so the image is
// laid out when the first access needs it, not at start-up.
bool g_image_pending = false;

void BuildImage();

void EnsureImage() {
  if (!g_image_pending) return;
  g_image_pending = false;
  BuildImage();
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return static_cast<uint32_t>(segment) * 16 + offset; }

void Note(uint32_t address) {
  if (!g_trace.touched) {
    g_trace = {true, address, address};
    return;
  }
  if (address < g_trace.lowest) g_trace.lowest = address;
  if (address > g_trace.highest) g_trace.highest = address;
}

uint8_t Read(uint32_t address) {
  EnsureImage();
  Note(address);
  return g_image != nullptr && address < kImageBytes ? g_image[address] : 0;
}

void Write(uint32_t address, uint8_t value) {
  EnsureImage();
  Note(address);
  if (g_image != nullptr && address < kImageBytes) g_image[address] = value;
}

void SetWord(uint32_t address, uint16_t value) {
  g_image[address] = static_cast<uint8_t>(value & 0xFF);
  g_image[address + 1] = static_cast<uint8_t>(value >> 8);
}

// Writes a memory control block and returns the segment of the next one.
uint16_t PutMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t paragraphs) {
  const uint32_t at = Linear(mcb, 0);
  g_image[at] = type;
  SetWord(at + 1, owner);
  SetWord(at + 3, paragraphs);
  return static_cast<uint16_t>(mcb + paragraphs + 1);
}

void PutPsp(uint16_t psp, uint16_t parent, uint16_t environment) {
  const uint32_t at = Linear(psp, 0);
  g_image[at] = 0xCD;  // INT 20h, as every PSP begins
  g_image[at + 1] = 0x20;
  SetWord(at + kPspParent, parent);
  SetWord(at + kPspEnvironment, environment);
}

// An empty file is an environment block of no bytes: nothing to copy
// (and no buffer to copy from).
void CopyIntoImage(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) std::memcpy(g_image + address, bytes.data(), bytes.size());
}

void ResetImage(uint16_t own_psp, uint16_t first_mcb) {
  std::free(g_image);
  g_image = static_cast<uint8_t*>(std::calloc(kImageBytes, 1));
  if (g_image == nullptr) throw std::bad_alloc();
  g_own_psp = own_psp;
  g_shell = ShellBlock();
  SetWord(Linear(kListOfListsSegment, kListOfListsOffset) - 2, first_mcb);
}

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

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string target = ReplaceTarget(path);
  if (WriteInPlace(target, bytes)) return true;
  // A file the user may not write is not replaced either, though the
  // directory would take a new one.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;
  return posix_files::ReplaceWithBytes(target, bytes.data(), bytes.size());
}

}  // namespace

void ClearMemoryImage(uint16_t own_psp, uint16_t first_mcb) {
  g_image_pending = false;
  ResetImage(own_psp, first_mcb);
}

void StartMemoryImage() {
  g_shell = ShellBlock();
  g_image_pending = true;
}

namespace {

void BuildImage() {
  // The shell's PSP, its environment, the program's environment copy and
  // PSP, and the rest of conventional memory free, in that order.
  const uint16_t shell_psp = kFirstMcbSegment + 1;
  ResetImage(0, kFirstMcbSegment);
  std::vector<uint8_t> file;
  const char* path = std::getenv(kShellEnvVariable);
  // A block that could not be written back would make a change that is
  // lost look like success: a file in a directory the program may not
  // write to counts as one that cannot be read.
  const bool present = path != nullptr && *path != '\0' && ReadShellFile(path, file) &&
                       access((DirectoryOf(ReplaceTarget(path)) + ".").c_str(), W_OK) == 0;

  uint16_t mcb = PutMcb(kFirstMcbSegment, kMidBlock, shell_psp, kPspParagraphs);
  uint16_t shell_env = 0;
  if (present) {
    const auto paragraphs = static_cast<uint16_t>((file.size() + 15) / 16);
    shell_env = static_cast<uint16_t>(mcb + 1);
    CopyIntoImage(Linear(shell_env, 0), file);
    g_shell.present = true;
    g_shell.path = path;
    g_shell.address = Linear(shell_env, 0);
    g_shell.original.assign(g_image + g_shell.address, g_image + g_shell.address + paragraphs * 16);
    mcb = PutMcb(mcb, kMidBlock, shell_psp, paragraphs);
  }
  PutPsp(shell_psp, shell_psp, shell_env);  // a command interpreter is its own parent

  // The program's own copy of the environment, as DOS gives every program.
  const uint16_t copy_paragraphs = present && !g_shell.original.empty()
                                       ? static_cast<uint16_t>(g_shell.original.size() / 16)
                                       : 1;
  const uint16_t copy_env = static_cast<uint16_t>(mcb + 1);
  const uint16_t own_mcb = static_cast<uint16_t>(mcb + copy_paragraphs + 1);
  const uint16_t own_psp = static_cast<uint16_t>(own_mcb + 1);
  if (present) CopyIntoImage(Linear(copy_env, 0), file);
  mcb = PutMcb(mcb, kMidBlock, own_psp, copy_paragraphs);
  mcb = PutMcb(mcb, kMidBlock, own_psp, kPspParagraphs);
  PutPsp(own_psp, shell_psp, copy_env);
  g_own_psp = own_psp;
  PutMcb(mcb, kLastBlock, 0, static_cast<uint16_t>(kImageBytes / 16 - mcb - 1));
}

}  // namespace

bool FinishMemoryImage() {
  if (!g_shell.present) return true;
  const uint8_t* begin = g_image + g_shell.address;
  std::vector<uint8_t> block(begin, begin + g_shell.original.size());
  if (block == g_shell.original) return true;
  if (!ReplaceFile(g_shell.path, block)) {
    std::fprintf(stderr, "quillo: cannot write the shell's environment file %s: %s\n", g_shell.path.c_str(),
                 std::strerror(errno));
    return false;
  }
  g_shell.original = block;
  return true;
}

void StartAccessTrace() { g_trace = {false, 0, 0}; }
MemoryAccessTrace AccessTrace() { return g_trace; }

namespace host {

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return Read(Linear(segment, offset)); }

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  const uint8_t low = PeekByte(segment, offset);
  return static_cast<uint16_t>(low | PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { Write(Linear(segment, offset), value); }

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) {
  if (to <= from) {
    for (uint16_t i = 0; i < count; ++i)
      PokeByte(segment, static_cast<uint16_t>(to + i), PeekByte(segment, static_cast<uint16_t>(from + i)));
  } else {
    for (uint16_t i = count; i > 0; --i)
      PokeByte(segment, static_cast<uint16_t>(to + i - 1), PeekByte(segment, static_cast<uint16_t>(from + i - 1)));
  }
}

void FillBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
  for (uint16_t i = 0; i < count; ++i) PokeByte(segment, static_cast<uint16_t>(offset + i), value);
}

uint16_t OwnPsp() {
  EnsureImage();
  return g_own_psp;
}

void ListOfLists(uint16_t& segment, uint16_t& offset) {
  segment = kListOfListsSegment;
  offset = kListOfListsOffset;
}

}  // namespace host
