// The stamping copy loop on in-memory files of any bytes, read and written
// in blocks of any size: it never ends the program for a file that reads
// and writes without error, and a text without markers or Ctrl-Z is copied
// unchanged.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "stamping/stamp_copy.h"

namespace {

struct MemoryFiles {
  const uint8_t* old_text;
  size_t old_size;
  size_t read_at;
  uint16_t largest_read;  // the most bytes one read hands back (at least 1)
  std::string new_text;
};

int Read(void* context, uint8_t* buffer, uint16_t count, uint16_t& got) {
  auto& files = *static_cast<MemoryFiles*>(context);
  size_t n = files.old_size - files.read_at;
  if (n > count) n = count;
  if (n > files.largest_read) n = files.largest_read;
  std::memcpy(buffer, files.old_text + files.read_at, n);
  files.read_at += n;
  got = static_cast<uint16_t>(n);
  return 0;
}

int Write(void* context, const uint8_t* buffer, uint16_t count) {
  static_cast<MemoryFiles*>(context)->new_text.append(reinterpret_cast<const char*>(buffer), count);
  return 0;
}

int Restart(void* context) {
  static_cast<MemoryFiles*>(context)->read_at = 0;
  return 0;
}

ShortString DateText() { return "01/22/96"; }
ShortString TimeText() { return "02:05 pm"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t date_char = TakeByte(data, size);
  const uint8_t time_char = TakeByte(data, size);
  const uint8_t how = TakeByte(data, size);
  MemoryFiles files{data, size, 0, static_cast<uint16_t>(how < 16 ? 1 + how * 37 : 0xFFFF), {}};
  const StampStreams streams{&files, Read, Write, Restart};
  const StampMarks marks{date_char, time_char, (how & 1) != 0, DateText, TimeText};
  if (EndsProgram([&] { CopyStampedText(streams, marks); })) std::abort();

  const bool plain = std::memchr(data, date_char, size) == nullptr &&
                     std::memchr(data, time_char, size) == nullptr && std::memchr(data, 0x1A, size) == nullptr;
  if (plain && files.new_text != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  return 0;
}
