// The Windows host's conventional memory: the image of platform/common.
// cmd.exe's own environment is out of any program's reach, so the shell's
// block is the file named by QUILLO_SHELL_ENV, which quillo.cmd writes and
// reads back: NAME=value lines (UTF-8, CR LF) in, the same out when the
// program changed them.
#include <string>
#include <vector>

#include "platform/common/memory_image.h"
#include "platform/windows/windows_internal.h"

namespace {

constexpr char kShellEnvVariable[] = "QUILLO_SHELL_ENV";
// The free room a DOS shell's block had beyond its strings.
constexpr size_t kFreeRoom = 256;

std::wstring g_shell_path;
bool g_asked = false;

bool ReadWhole(const std::wstring& path, std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(file) == FILE_TYPE_DISK;
  char buffer[4096];
  DWORD got = 0;
  while (ok && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
    ok = text.size() <= kLargestEnvironment;
  }
  CloseHandle(file);
  return ok;
}

// The lines as the strings of a block, the list end and the free room, in
// whole paragraphs.
bool ReadShellBlock(std::vector<uint8_t>& bytes) {
  g_asked = true;
  std::string path;
  if (!EnvValue(kShellEnvVariable, path) || path.empty()) return false;
  std::string text;
  if (!ReadWhole(Wide(path), text)) return false;
  bytes.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('=') != std::string::npos && line[0] != '=') {
      bytes.insert(bytes.end(), line.begin(), line.end());
      bytes.push_back(0);
    }
    start = end + 1;
  }
  bytes.push_back(0);
  bytes.resize((bytes.size() + kFreeRoom + 15) / 16 * 16, 0);
  if (bytes.size() > kLargestEnvironment) return false;
  g_shell_path = Wide(path);
  return true;
}

// The strings of the block as lines; the new text replaces the file's.
bool WriteShellFile(const std::vector<uint8_t>& block) {
  std::string text;
  for (size_t at = 0; at < block.size() && block[at] != 0;) {
    size_t end = at;
    while (end < block.size() && block[end] != 0) ++end;
    text.append(reinterpret_cast<const char*>(block.data() + at), end - at);
    text += "\r\n";
    at = end + 1;
  }
  const HANDLE file = CreateFileW(g_shell_path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                             written == text.size());
  if (!CloseHandle(file)) ok = false;
  return ok;
}

}  // namespace

void StartMemoryImage() {
  g_shell_path.clear();
  g_asked = false;
  StartMemoryImageFrom(ReadShellBlock);
}

bool FinishMemoryImage() {
  std::vector<uint8_t> block;
  if (!ShellBlockChanged(block)) return true;
  if (!WriteShellFile(block)) {
    WriteErrorLine("quillo: cannot write the shell's environment file " + Utf8(g_shell_path) + ": " +
                   SystemMessage(GetLastError()));
    return false;
  }
  ShellBlockWritten();
  return true;
}

bool ShellBlockMissed() { return g_asked && g_shell_path.empty(); }
