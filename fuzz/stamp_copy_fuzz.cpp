// The stamping copy loop on in-memory files of any bytes, read and written
// in blocks of any size: it never ends the program for a file that reads
// and writes without error, a text without markers or Ctrl-Z is copied
// unchanged, a copy that leaves stretches to the system's copy (which may
// stop part-way) gives the bytes of the copy through the write block, and
// where every field keeps its length, patching the old text in place
// gives exactly the bytes of the copy.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "stamping/stamp_copy.h"

namespace {

struct MemoryFiles {
  std::string old_text;
  size_t read_at;
  uint32_t largest_read;  // the most bytes one read hands back (at least 1)
  std::string new_text;
  size_t copy_room = 0;  // the bytes the system's copy appends before it stops
  std::string spill;     // the in-place check's places beyond its room
  size_t spill_room = 0;  // the bytes the spill takes before a write fails
  size_t spill_read = 0;
};

// Hands back the next bytes of text from at, never more than one read gives.
int ReadFrom(const std::string& text, size_t& at, uint32_t largest_read, uint8_t* buffer, uint32_t count,
             uint32_t& got) {
  size_t n = text.size() - at;
  if (n > count) n = count;
  if (n > largest_read) n = largest_read;
  std::memcpy(buffer, text.data() + at, n);
  at += n;
  got = static_cast<uint32_t>(n);
  return 0;
}

int Read(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto& files = *static_cast<MemoryFiles*>(context);
  return ReadFrom(files.old_text, files.read_at, files.largest_read, buffer, count, got);
}

int Write(void* context, const uint8_t* buffer, uint32_t count) {
  static_cast<MemoryFiles*>(context)->new_text.append(reinterpret_cast<const char*>(buffer), count);
  return 0;
}

int Seek(void* context, uint64_t offset) {
  static_cast<MemoryFiles*>(context)->read_at = offset;
  return 0;
}

int WriteAt(void* context, uint64_t offset, const uint8_t* buffer, uint32_t count) {
  auto& files = *static_cast<MemoryFiles*>(context);
  if (offset + count > files.old_text.size()) std::abort();  // in place never grows the file
  files.old_text.replace(offset, count, reinterpret_cast<const char*>(buffer), count);
  return 0;
}

int WriteFields(void* context, const host::FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                const uint16_t lengths[2]) {
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned kind = places[i].Text();
    if (i > 0 && places[i].Offset() <= places[i - 1].Offset()) std::abort();
    WriteAt(context, places[i].Offset(), texts[kind], lengths[kind]);
  }
  return 0;
}

uint64_t CopyOld(void* context, uint64_t offset, uint64_t count) {
  auto& files = *static_cast<MemoryFiles*>(context);
  if (offset > files.old_text.size()) std::abort();  // only bytes the old file has
  size_t n = files.old_text.size() - offset;
  if (n > count) n = count;
  if (n > files.copy_room) n = files.copy_room;
  files.new_text.append(files.old_text, offset, n);
  files.copy_room -= n;
  return n;
}

int Spill(void* context, const uint8_t* bytes, uint32_t count) {
  auto& files = *static_cast<MemoryFiles*>(context);
  const size_t room = files.spill_room - (files.spill.size() < files.spill_room ? files.spill.size() : files.spill_room);
  files.spill.append(reinterpret_cast<const char*>(bytes), count < room ? count : room);
  return count <= room ? 0 : 101;
}

int ReadSpill(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto& files = *static_cast<MemoryFiles*>(context);
  return ReadFrom(files.spill, files.spill_read, files.largest_read, buffer, count, got);
}

ShortString DateText() { return "01/22/96"; }
ShortString TimeText() { return "02:05 pm"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t date_char = TakeByte(data, size);
  const uint8_t time_char = TakeByte(data, size);
  const uint8_t how = TakeByte(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const uint32_t largest_read = how < 16 ? 1 + how * 37u : 0xFFFFFFFFu;
  MemoryFiles files{text, 0, largest_read, {}};
  const StampStreams streams{&files, Read, Write, Seek, WriteAt, WriteFields, nullptr, nullptr, nullptr};
  const StampMarks marks{date_char, time_char, (how & 1) != 0, DateText, TimeText};
  if (EndsProgram([&] { CopyStampedText(streams, marks); })) std::abort();

  // Every stretch worth the system's copy, however short, and a copy that
  // stops after a number of bytes the input picks.
  MemoryFiles copying{text, 0, largest_read, {}, how < 128 ? size_t{how} * 97 : ~size_t{0}};
  const StampStreams system_copy{&copying, Read, Write, Seek, WriteAt, WriteFields, CopyOld, nullptr, nullptr};
  StampSystemCopyMin = 1 + how % 5;
  const bool copy_ended = EndsProgram([&] { CopyStampedText(system_copy, marks); });
  StampSystemCopyMin = kStampSystemCopyMin;
  if (copy_ended || copying.new_text != files.new_text) std::abort();

  const bool plain = std::memchr(data, date_char, size) == nullptr &&
                     std::memchr(data, time_char, size) == nullptr && std::memchr(data, 0x1A, size) == nullptr;
  if (plain && files.new_text != text) std::abort();

  // Some runs spill the places beyond the check's room, to a spill that
  // may fail part-way.
  MemoryFiles patched{text, 0, largest_read, {}};
  patched.spill_room = (how & 8) != 0 ? ~size_t{0} : static_cast<size_t>(how >> 4) * 3;
  const bool spills = (how & 4) != 0;
  const StampStreams in_place{&patched, Read, Write, Seek, WriteAt, WriteFields, nullptr,
                              spills ? Spill : nullptr, spills ? ReadSpill : nullptr};
  bool same_length = false;
  bool changes = false;
  if (EndsProgram([&] { same_length = StampKeepsLength(in_place, marks, changes); })) std::abort();
  if (!same_length) {
    if (patched.old_text != text) std::abort();  // the check writes nothing
    return 0;
  }
  if (changes != (files.new_text != text)) std::abort();
  if (EndsProgram([&] { PatchStampedText(in_place, marks); })) std::abort();
  if (!patched.new_text.empty() || patched.old_text != files.new_text) std::abort();
  return 0;
}
