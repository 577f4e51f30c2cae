// The shell's block from the program's own environment, and the changes
// handed back to the shell function as assignments (see shell_reply.h).
#include "platform/posix/shell_reply.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kReplyVariable[] = "QUILLO_SHELL_FD";
// The block the function always built: at most DOS's 32,768 bytes, with
// 256 bytes of room after the list for the program's new strings.
constexpr size_t kLargestBlock = 32768;
constexpr size_t kFreeRoom = 256;

// The block's size for `used` bytes of strings: the list's zero byte and
// the free room, rounded up to a paragraph.
size_t BlockSize(size_t used) { return (used + 1 + kFreeRoom + 15) / 16 * 16; }

// The value of the first NAME=value string of the block's list, if any.
bool FindValue(const std::vector<uint8_t>& block, const char* name, std::string& value) {
  const size_t name_length = std::strlen(name);
  size_t at = 0;
  while (at < block.size() && block[at] != 0) {
    size_t end = at;
    while (end < block.size() && block[end] != 0) ++end;
    const char* string = reinterpret_cast<const char*>(block.data() + at);
    if (end - at > name_length && std::memcmp(string, name, name_length) == 0 && string[name_length] == '=') {
      value.assign(string + name_length + 1, end - at - name_length - 1);
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Single quotes keep every byte as it is in all three shells; a quote
// itself ends them, is written escaped, and opens them again.
std::string ShellQuoted(const std::string& value) {
  std::string word = "'";
  for (const char c : value) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// One line for `name` when it differs between the blocks.
std::string ChangeLine(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const char* name,
                       const char* shell_name) {
  std::string old_value, new_value;
  const bool was = FindValue(before, name, old_value);
  const bool is = FindValue(after, name, new_value);
  if (was == is && old_value == new_value) return std::string();
  return std::string(shell_name) + "=" + (is ? "+" + ShellQuoted(new_value) : std::string("-")) + "\n";
}

}  // namespace

int ShellReplyDescriptor() {
  const char* text = std::getenv(kReplyVariable);
  if (text == nullptr || *text < '0' || *text > '9') return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || fd <= STDERR_FILENO || fd > 1024) return -1;
  const int flags = fcntl(static_cast<int>(fd), F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return -1;
  return static_cast<int>(fd);
}

std::vector<uint8_t> BlockFromEnvironment(char* const* environment) {
  std::vector<uint8_t> block;
  const size_t reply_length = std::strlen(kReplyVariable);
  for (char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const char* string = *entry;
    if (std::strchr(string, '=') == nullptr || string[0] == '=') continue;
    if (std::strncmp(string, kReplyVariable, reply_length) == 0 && string[reply_length] == '=') continue;
    const size_t length = std::strlen(string) + 1;
    if (BlockSize(block.size() + length) > kLargestBlock) continue;
    block.insert(block.end(), string, string + length);
  }
  block.resize(BlockSize(block.size()), 0);
  return block;
}

std::string ShellAssignments(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  return "__q_took=1\n" + ChangeLine(before, after, "CDATE", "__q_date") + ChangeLine(before, after, "CTIME", "__q_time");
}
