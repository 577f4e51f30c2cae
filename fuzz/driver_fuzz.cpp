// The driver's dispatch with up to three argument words of any bytes, on a
// frozen clock with keys (and a shell environment block) from the fuzz
// input: every run ends through the exit routine (or returns after
// SHOWDATE) and never crashes.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/driver.h"
#include "fuzz_support.h"
#include "platform/posix/memory_image.h"
#include "platform/posix/test_controls.h"
#include "settings/arguments.h"

namespace {

std::string TakeWordText(const uint8_t*& data, size_t& size) {
  // A word ends at a zero byte, as the words of a command line do.
  std::string word;
  while (size > 0 && *data != 0 && word.size() < 300) {
    word += static_cast<char>(*data++);
    --size;
  }
  if (size > 0) {
    ++data;
    --size;
  }
  // The runs touch only files of their own directory: no word names a path
  // elsewhere.
  for (char& c : word)
    if (c == '/' || c == '\\') c = '_';
  if (word.rfind("..", 0) == 0) word[0] = '_';
  return word;
}

// The directory holds a screen pair and a text file for BBS, TEXT and the
// renames to find, and nothing else.
void ResetDirectory(const std::string& directory) {
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_type != DT_DIR) std::remove((directory + entry->d_name).c_str());
    closedir(dir);
  }
  const char* const kFiles[][2] = {{"LOGO.ANS", "\x1b[1m~01/01/80~ `12:00 am`\r\n"},
                                   {"LOGO.ASC", "Today ~xx/xx/xx~\r\n\x1a"},
                                   {"NOTE.TXT", "at `hh:mm am` on ~date~"}};
  for (const auto& file : kFiles) {
    if (std::FILE* f = std::fopen((directory + file[0]).c_str(), "wb")) {
      std::fputs(file[1], f);
      std::fclose(f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The runs work in their own directory (MAKEHELP writes there), so the
  // fuzzer must be given absolute paths.
  static const std::string directory = MakeFuzzDirectory();
  static const bool entered = chdir(directory.c_str()) == 0;
  if (!entered) std::abort();
  const uint8_t how = TakeByte(data, size);
  // With bit 6 the shell has an environment block: a length byte, then
  // the file's bytes (an empty file included).
  const bool has_block = (how & 0x40) != 0;
  std::string block;
  if (has_block) {
    const size_t length = TakeByte(data, size);
    const size_t taken = length < size ? length : size;
    block.assign(reinterpret_cast<const char*>(data), taken);
    data += taken;
    size -= taken;
  }
  std::vector<std::string> words;
  const int count = how % 4;
  for (int i = 0; i < count; ++i) words.push_back(TakeWordText(data, size));
  // Half the time the first word is one of the command table, so that the
  // fuzzer reaches the handlers without having to guess the words.
  if (count > 0 && (how & 0x80) != 0 && !words[0].empty())
    words[0] = kCommandTable[static_cast<uint8_t>(words[0][0]) % kCommandCount].Word;

  ResetDirectory(directory);
  unsetenv("QUILLO_SHELL_ENV");
  if (has_block) {
    const std::string block_file = directory + "shell.env";
    if (std::FILE* f = std::fopen(block_file.c_str(), "wb")) {
      std::fwrite(block.data(), 1, block.size(), f);
      std::fclose(f);
    }
    setenv("QUILLO_SHELL_ENV", block_file.c_str(), 1);
  }
  StartMemoryImage();
  TestResetHost();
  TestSetClock(1990 + how % 40, 1 + how % 12, 1 + how % 28, how % 24, how % 60, 9, 0);
  TestSetInput(std::string(reinterpret_cast<const char*>(data), size));
  TestSetCommandLine(words, directory + "quillo");
  ResetRunRecords();
  EndsProgram([] { RunProgram(); });
  FinishMemoryImage();
  return 0;
}
