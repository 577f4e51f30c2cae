// The copy loop against a fake file layer: fields of both kinds, Ctrl-Z
// and SAUCE tails, unterminated fields, every block boundary, the in-place
// path giving the same bytes as the copy, and the run-time errors of a
// failing read or write (a full disk).
#include "stamping/stamp_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/test_controls.h"
#include "support/temp_dir.h"

namespace {

// An old file in memory, read in chunks of at most `chunk` bytes, and a
// new file that takes at most `room` bytes (then the disk is full).
struct FakeFiles {
  std::string old_text;
  size_t chunk = 65535;
  size_t read_pos = 0;
  size_t fail_read_at = std::string::npos;  // a read that reaches here fails
  std::string new_text;
  size_t room = std::string::npos;
  int seeks = 0;
  std::vector<std::pair<uint64_t, size_t>> writes_at;  // in place: where, how many bytes
  int field_batches = 0;
  // The system's copy (copy_old): it appends at most `copy_room` bytes in
  // all, then no more, as a file system that stops part-way.
  size_t copy_room = std::string::npos;
  size_t copied = 0;
  // The spill of the in-place check: it takes at most `spill_room` bytes
  // (then a write fails part-way).
  std::string spill;
  size_t spill_room = std::string::npos;
  size_t spill_read = 0;
};

int FakeSpill(void* context, const uint8_t* bytes, uint32_t count) {
  auto* f = static_cast<FakeFiles*>(context);
  const size_t room = f->spill_room == std::string::npos ? count : f->spill_room - std::min(f->spill_room, f->spill.size());
  f->spill.append(reinterpret_cast<const char*>(bytes), std::min<size_t>(count, room));
  return count <= room ? 0 : 101;
}

int FakeReadSpill(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto* f = static_cast<FakeFiles*>(context);
  // Handed back in pieces of any length, as a read may be.
  const size_t n = std::min<size_t>({count, f->spill.size() - f->spill_read, 1 + f->spill_read % 777});
  f->spill.copy(reinterpret_cast<char*>(buffer), n, f->spill_read);
  f->spill_read += n;
  got = static_cast<uint32_t>(n);
  return 0;
}

int FakeRead(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto* f = static_cast<FakeFiles*>(context);
  size_t n = std::min<size_t>({count, f->chunk, f->old_text.size() - f->read_pos});
  if (f->fail_read_at != std::string::npos && f->read_pos + n > f->fail_read_at) return 100;
  f->old_text.copy(reinterpret_cast<char*>(buffer), n, f->read_pos);
  f->read_pos += n;
  got = static_cast<uint32_t>(n);
  return 0;
}

int FakeWrite(void* context, const uint8_t* buffer, uint32_t count) {
  auto* f = static_cast<FakeFiles*>(context);
  if (f->room != std::string::npos && f->new_text.size() + count > f->room) {
    f->new_text.append(reinterpret_cast<const char*>(buffer), f->room - f->new_text.size());
    return 101;
  }
  f->new_text.append(reinterpret_cast<const char*>(buffer), count);
  return 0;
}

int FakeSeek(void* context, uint64_t offset) {
  auto* f = static_cast<FakeFiles*>(context);
  f->read_pos = offset;
  ++f->seeks;
  return 0;
}

// Copies within the old text's bounds, never moving the read position;
// stops where copy_room or the disk's room ends.
uint64_t FakeCopyOld(void* context, uint64_t offset, uint64_t count) {
  auto* f = static_cast<FakeFiles*>(context);
  size_t n = offset < f->old_text.size() ? f->old_text.size() - offset : 0;
  if (count < n) n = count;
  if (f->copy_room != std::string::npos) n = std::min(n, f->copy_room - std::min(f->copy_room, f->copied));
  if (f->room != std::string::npos) n = std::min(n, f->room - f->new_text.size());
  f->new_text.append(f->old_text, offset < f->old_text.size() ? offset : 0, n);
  f->copied += n;
  return n;
}

// Writing in place changes the old text itself.
int FakeWriteAt(void* context, uint64_t offset, const uint8_t* buffer, uint32_t count) {
  auto* f = static_cast<FakeFiles*>(context);
  if (offset + count > f->old_text.size()) return 101;
  f->old_text.replace(offset, count, reinterpret_cast<const char*>(buffer), count);
  f->writes_at.emplace_back(offset, count);
  return 0;
}

// Many fields at once, as write_fields says.
int FakeWriteFields(void* context, const host::FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                    const uint16_t lengths[2]) {
  auto* f = static_cast<FakeFiles*>(context);
  ++f->field_batches;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned kind = places[i].Text();
    const uint64_t at = places[i].Offset();
    EXPECT_TRUE(i == 0 || at > places[i - 1].Offset()) << "places rise";
    const int error = FakeWriteAt(context, at, texts[kind], lengths[kind]);
    if (error != 0) return error;
  }
  return 0;
}

int date_calls = 0;
ShortString CountedDate() {
  ++date_calls;
  return "01/22/96";
}
ShortString FixedTime() { return "02:05 pm"; }

StampMarks Marks(uint8_t date_char = '~', uint8_t time_char = '`', bool no_marks = false) {
  return StampMarks{date_char, time_char, no_marks, CountedDate, FixedTime};
}

std::string Stamp(FakeFiles& files, const StampMarks& marks, bool system_copy = false) {
  const StampStreams streams{&files,       FakeRead,        FakeWrite, FakeSeek, FakeWriteAt, FakeWriteFields,
                             system_copy ? FakeCopyOld : nullptr, nullptr, nullptr};
  CopyStampedText(streams, marks);
  return files.new_text;
}

// The loop against a byte-by-byte model of the rules, over random texts
// made of markers, Ctrl-Z and line ends, long enough to cross many blocks.
// `keeps` tells whether every field kept its length.
std::string Model(const std::string& text, char date_char, char time_char, bool no_marks, bool* keeps = nullptr) {
  std::string out;
  if (keeps != nullptr) *keeps = true;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1A') return out + text.substr(i);
    const char c = text[i];
    if (c != date_char && c != time_char) {
      out += c;
      ++i;
      continue;
    }
    const size_t close = text.find(c, i + 1);
    if (close == std::string::npos) return out + text.substr(i);
    const std::string replacement = c == date_char ? "01/22/96" : "02:05 pm";
    const std::string field = no_marks ? replacement : c + replacement + c;
    if (keeps != nullptr && field.size() != close + 1 - i) *keeps = false;
    out += field;
    i = close + 1;
  }
  return out;
}

bool InPlaceExpected(const std::string& text, const StampMarks& marks) {
  bool keeps = false;
  Model(text, static_cast<char>(marks.date_char), static_cast<char>(marks.time_char), marks.no_marks, &keeps);
  return keeps;
}

// The in-place path: false when some field changes its length (and then
// nothing may have been written); else the old text patched.
bool StampInPlace(FakeFiles& files, const StampMarks& marks, bool spill = false) {
  const StampStreams streams{&files,   FakeRead, FakeWrite, FakeSeek, FakeWriteAt, FakeWriteFields, nullptr,
                             spill ? FakeSpill : nullptr, spill ? FakeReadSpill : nullptr};
  bool changes = true;
  const std::string before = files.old_text;
  if (!StampKeepsLength(streams, marks, changes)) {
    EXPECT_EQ(files.old_text, before);
    return false;
  }
  if (changes) PatchStampedText(streams, marks);
  EXPECT_EQ(changes, files.old_text != before);
  EXPECT_TRUE(files.new_text.empty()) << "in place writes no new file";
  return true;
}

// Stamps `text` with reads of several chunk sizes, by copying and, where
// every field keeps its length, in place; every one must give the same
// new text.
std::string StampAllChunks(const std::string& text, const StampMarks& marks) {
  std::string first;
  bool have_first = false;
  for (size_t chunk : {size_t{65535}, size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
    FakeFiles files;
    files.old_text = text;
    files.chunk = chunk;
    const std::string result = Stamp(files, marks);
    if (!have_first) {
      first = result;
      have_first = true;
    }
    EXPECT_EQ(result, first) << "read chunk " << chunk;
    FakeFiles in_place;
    in_place.old_text = text;
    in_place.chunk = chunk;
    const bool same_length = StampInPlace(in_place, marks);
    EXPECT_EQ(same_length, first.size() == text.size() && InPlaceExpected(text, marks)) << "read chunk " << chunk;
    if (same_length) {
      EXPECT_EQ(in_place.old_text, first) << "in place, read chunk " << chunk;
    }
  }
  return first;
}

std::string SauceRecord(uint32_t file_size, uint8_t comments) {
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<char>(file_size >> (8 * i));
  record[104] = static_cast<char>(comments);
  return record;
}

std::string LittleEndian(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

struct Case {
  const char* what;
  std::string old_text;
  std::string new_text;
  StampMarks marks;
};

TEST(CopyStampedText, RefreshesFieldsAsTheScreenRulesSay) {
  const std::string z(1, '\x1A');
  const Case cases[] = {
      {"date field", "Last update: ~01/21/96~\r\n", "Last update: ~01/22/96~\r\n", Marks()},
      {"NOMARKS", "Last update: ~01/21/96~\r\n", "Last update: 01/22/96\r\n", Marks('~', '`', true)},
      {"time field", "at `10:26 pm` now", "at `02:05 pm` now", Marks()},
      {"time NOMARKS", "at `x`.", "at 02:05 pm.", Marks('~', '`', true)},
      {"empty fields", "~~``", "~01/22/96~`02:05 pm`", Marks()},
      {"field over line ends", "a~old\r\ntext\r\n~b", "a~01/22/96~b", Marks()},
      {"no nesting", "~a`b~ `c~d`", "~01/22/96~ `02:05 pm`", Marks()},
      {"equal markers give dates", "#a# #b#", "#01/22/96# #01/22/96#", Marks('#', '#')},
      {"custom markers", "~ [x[ {y{ `", "~ [01/22/96[ {02:05 pm{ `", Marks('[', '{')},
      {"each marker closes its own field", "[a[b]c]", "[01/22/96[b]02:05 pm]", Marks('[', ']')},
      {"Ctrl-Z ends the text, the rest stays", "abc" + z + "def~x~", "abc" + z + "def~x~", Marks()},
      {"Ctrl-Z at the start", z + "text", z + "text", Marks()},
      {"Ctrl-Z inside a field is old text", "~a" + z + "b~c" + z + "~d~", "~01/22/96~c" + z + "~d~", Marks()},
      {"Ctrl-Z as marker still ends the text", "a" + z + "b" + z, "a" + z + "b" + z, Marks('\x1A', '`')},
      {"same length in place", "~01/21/96~ `10:26 pm`", "~01/22/96~ `02:05 pm`", Marks()},
      {"already stamped", "~01/22/96~ `02:05 pm`" + z + "~", "~01/22/96~ `02:05 pm`" + z + "~", Marks()},
      {"NOMARKS of equal length", "~0123456789~", "01/22/96", Marks('~', '`', true)},
      {"one field of many grows", "~01/21/96~ ~1/1/96~", "~01/22/96~ ~01/22/96~", Marks()},
      {"unterminated field kept", "ab~cd" + z + "ef\r\n", "ab~cd" + z + "ef\r\n", Marks()},
      {"unterminated after a field", "~x~ and `open", "~01/22/96~ and `open", Marks()},
      {"lone marker at the end", "end~", "end~", Marks()},
      {"empty file", "", "", Marks()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StampAllChunks(c.old_text, c.marks), c.new_text) << c.what;
  }
}

TEST(CopyStampedText, CopiesEveryOtherByteExactly) {
  std::string all;
  for (int i = 0; i < 256; ++i) {
    if (i != '~' && i != '`' && i != 0x1A) all += static_cast<char>(i);
  }
  const std::string text = all + "~f~" + all;
  EXPECT_EQ(StampAllChunks(text, Marks()), all + "~01/22/96~" + all);
}

// Markers of any byte value are found at any place in a word, among bytes
// that differ from them in a single bit or in the high bit only.
TEST(CopyStampedText, FindsMarkersOfAnyByteValueAtEveryAlignment) {
  for (const int marker : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
    const char m = static_cast<char>(marker);
    const char near[] = {static_cast<char>(marker ^ 0x80), static_cast<char>(marker ^ 0x01),
                         static_cast<char>(marker ^ 0x7F), static_cast<char>(marker + 1)};
    std::string text;
    for (size_t gap = 0; gap < 40; ++gap) {
      for (size_t i = 0; i < gap; ++i) text += near[(gap + i) % 4] == '\x1A' ? 'x' : near[(gap + i) % 4];
      text += std::string(1, m) + std::string(gap % 11, near[gap % 4] == '\x1A' ? 'y' : near[gap % 4]) + m;
    }
    const char time_char = marker == '`' ? '~' : '`';
    EXPECT_EQ(StampAllChunks(text, Marks(static_cast<uint8_t>(marker), static_cast<uint8_t>(time_char))),
              Model(text, m, time_char, false))
        << "marker " << marker;
  }
}

// The clock is read again for every block of the old file that has a
// field, and never for a file without fields.
TEST(CopyStampedText, ReadsTheReplacementAgainForEveryBlockWithFields) {
  const struct {
    std::string text;
    size_t chunk;
    int calls;
  } cases[] = {{"~a~ ~b~ ~~", 65535, 1}, {"~a~ ~b~ ~~", 1, 3}, {"no fields `here`", 1, 0}, {"", 65535, 0}};
  for (const auto& c : cases) {
    date_calls = 0;
    FakeFiles files;
    files.old_text = c.text;
    files.chunk = c.chunk;
    Stamp(files, Marks());
    EXPECT_EQ(date_calls, c.calls) << c.text << " in chunks of " << c.chunk;
  }
}

TEST(CopyStampedText, KeepsASauceTailWithTheNewTextLength) {
  const std::string z(1, '\x1A');
  const std::string record = SauceRecord(23, 0);
  // The text grows from 23 to 26 bytes (two-digit field to date).
  const std::string text = "Logo ~xx~ screen\r\nart\r\n";
  const std::string expected = "Logo ~01/22/96~ screen\r\nart\r\n";
  std::string stamped_record = record;
  stamped_record.replace(90, 4, LittleEndian(static_cast<uint32_t>(expected.size())));
  EXPECT_EQ(StampAllChunks(text + z + record, Marks()), expected + z + stamped_record);

  const std::string comments = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
  std::string commented = SauceRecord(23, 2);
  std::string stamped_commented = commented;
  stamped_commented.replace(90, 4, LittleEndian(static_cast<uint32_t>(expected.size())));
  EXPECT_EQ(StampAllChunks(text + z + comments + commented, Marks()), expected + z + comments + stamped_commented);
}

TEST(CopyStampedText, KeepsAnyOtherTailAfterCtrlZUnchanged) {
  const std::string z(1, '\x1A');
  const std::string record = SauceRecord(4, 0);
  const std::string not_tails[] = {
      z + "x" + record,                                  // a stray byte before the record
      z + record + "x",                                  // the record does not end the file
      z + "COMNT" + std::string(63, 'c') + record,       // a comment line cut short
      z + "COMMT" + std::string(64, 'c') + record,       // no comment block id
      z + std::string(kSauceTailMax, 'x') + record,      // far more than any tail
      z + std::string(127, 'S'),                         // shorter than a record
  };
  for (const std::string& tail : not_tails) {
    EXPECT_EQ(StampAllChunks("text~x~" + tail, Marks()), "text~01/22/96~" + tail) << tail.size();
  }
}

TEST(CopyStampedText, TellsTheLongestSauceTailFromALongerRest) {
  const std::string z(1, '\x1A');
  const std::string comments = "COMNT" + std::string(255 * 64, 'c');
  const std::string tail = z + comments + SauceRecord(0, 255);
  ASSERT_EQ(tail.size(), kSauceTailMax);
  std::string stamped = tail;
  stamped.replace(tail.size() - 128 + 90, 4, LittleEndian(1));
  EXPECT_EQ(StampAllChunks("a" + tail, Marks()), "a" + stamped);
  const std::string longer = z + "c" + comments + SauceRecord(0, 255);
  EXPECT_EQ(StampAllChunks("a" + longer, Marks()), "a" + longer);
}

TEST(CopyStampedText, AgreesWithTheByteByByteRulesOverManyBlocks) {
  std::mt19937 random(1996);
  const std::string alphabet = "~`\r\nab";
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const size_t length = random() % 70000;
    const size_t spacing = 1 + random() % 2000;  // how far apart the markers tend to be
    while (text.size() < length) {
      text += random() % spacing == 0 ? alphabet[random() % 2] : alphabet[2 + random() % 4];
    }
    if (round % 4 == 0) text.insert(random() % (text.size() + 1), 1, '\x1A');
    const bool no_marks = round % 3 == 0;
    FakeFiles files;
    files.old_text = text;
    files.chunk = round % 2 == 0 ? 65535 : 1 + random() % 5000;
    EXPECT_EQ(Stamp(files, Marks('~', '`', no_marks)), Model(text, '~', '`', no_marks)) << "round " << round;
  }
}

// Several megabytes, so that fields and plain text cross the loop's own
// blocks too: in place and copied give the same bytes, and in place only
// the fields that change are written, whether the check kept all their
// places (the file read once) or, with room for only a few, the patching
// found the rest by reading the file again.
TEST(CopyStampedText, InPlaceAndCopiedAgreeOverLargeFiles) {
  std::mt19937 random(2026);
  for (const size_t spacing : {size_t{16}, size_t{1000}, size_t{300000}, size_t{0}}) {
    std::string text;
    size_t changing = 0;
    while (text.size() < 3500000) {
      text += std::string(spacing == 0 ? 0 : random() % spacing, 'a');
      // One field in eight already holds its new text.
      const int pick = static_cast<int>(random() % 8);
      text += pick == 0 ? "~01/22/96~" : pick % 2 == 0 ? "~01/21/96~" : "`10:26 pm`";
      if (pick != 0) ++changing;
    }
    FakeFiles copied;
    copied.old_text = text;
    const std::string expected = Stamp(copied, Marks());
    ASSERT_EQ(expected.size(), text.size());
    for (const uint32_t room : {kStampPlaceBytes, 1000u}) {
      StampPlaceRoom = room;
      FakeFiles in_place;
      in_place.old_text = text;
      const bool keeps = StampInPlace(in_place, Marks());
      StampPlaceRoom = kStampPlaceBytes;
      ASSERT_TRUE(keeps) << spacing;
      EXPECT_TRUE(in_place.old_text == expected) << "fields about every " << spacing << " bytes, room " << room;
      size_t written = 0;
      for (const auto& write : in_place.writes_at) written += write.second;
      EXPECT_EQ(written, changing * 8) << "only the new texts of the fields that change, spacing " << spacing;
      const bool all_kept = room == kStampPlaceBytes || (spacing == 300000 && changing * 3 <= room);
      EXPECT_EQ(in_place.seeks == 0, all_kept) << "read again only beyond the places kept, spacing " << spacing;
    }
  }
}

// A screen of regular lines repeats its places: lines of one length with a
// date and a time field in turn, or dates alone, keep the places of
// megabytes of fields in a few bytes, so the file is read once, across
// breaks in the pattern (a longer line, a field that already holds its new
// text) too.
TEST(CopyStampedText, InPlaceKeepsTheRepeatingPlacesOfRegularLinesInAFewBytes) {
  const std::string date_line = "\x1b[1;33mBoard \x1b[0;36m~01/21/96~ \x1b[0m" + std::string(20, 'x') + "\r\n";
  const std::string time_line = "\x1b[1;33mBoard \x1b[0;36m`10:26 pm` \x1b[0m" + std::string(20, 'x') + "\r\n";
  const std::string stamped_line = "now ~01/22/96~\r\n";
  for (const bool alternate : {true, false}) {
    std::string text;
    for (int i = 0; text.size() < 3000000; ++i) {
      text += alternate && i % 2 == 1 ? time_line : date_line;
      if (i % 20000 == 19999) text += stamped_line + "a longer line~1/1/1996~\r\n";
    }
    FakeFiles copied;
    copied.old_text = text;
    const std::string expected = Stamp(copied, Marks());
    StampPlaceRoom = 100;
    FakeFiles in_place;
    in_place.old_text = text;
    const bool keeps = StampInPlace(in_place, Marks());
    StampPlaceRoom = kStampPlaceBytes;
    ASSERT_TRUE(keeps);
    EXPECT_EQ(in_place.seeks, 0) << "read once, alternating " << alternate;
    EXPECT_TRUE(in_place.old_text == expected) << "alternating " << alternate;
  }
}

// The places beyond those the check keeps are found again from the first
// field not kept, whatever the block boundaries; with a SAUCE tail, whose
// file size is written once.
TEST(CopyStampedText, InPlaceBeyondTheKeptPlacesAgreesWithTheCopy) {
  const std::string z(1, '\x1A');
  std::string text;
  for (size_t i = 0; i <= 1000; ++i) text += i % 3 == 0 ? "`1:00 am ` " : "~1/1/1996~ ";
  const std::string tail = z + SauceRecord(7, 0);
  for (const size_t chunk : {size_t{65535}, size_t{7}}) {
    FakeFiles copied;
    copied.old_text = text + tail;
    copied.chunk = chunk;
    const std::string expected = Stamp(copied, Marks());
    StampPlaceRoom = 500;
    FakeFiles in_place;
    in_place.old_text = text + tail;
    in_place.chunk = chunk;
    const bool keeps = StampInPlace(in_place, Marks());
    StampPlaceRoom = kStampPlaceBytes;
    ASSERT_TRUE(keeps);
    EXPECT_GT(in_place.seeks, 0);
    EXPECT_TRUE(in_place.old_text == expected) << "read chunk " << chunk;
    EXPECT_EQ(in_place.writes_at.back(), std::make_pair(uint64_t{text.size() + 1 + 90}, size_t{4}));
  }
}

// A sparse screen (fields hundreds of kilobytes apart) before a binary
// tail after Ctrl-Z or a SAUCE record: the long unchanged stretches and
// the tail go by the system's copy where there is one, and a copy that
// stops part-way, anywhere, leaves the rest to reads and writes; the bytes
// are always those of the copy through the write block.
std::string SparseScreen(std::mt19937& random) {
  std::string text;
  for (int i = 0; text.size() < 3000000; ++i) {
    text += std::string(1 + random() % 500000, static_cast<char>('a' + i % 26));
    text += i % 3 == 0 ? "~~" : i % 3 == 1 ? "`x`" : "~01/22/96~";
  }
  return text;
}

TEST(CopyStampedText, TheSystemsCopyOfLongStretchesGivesTheSameBytes) {
  std::mt19937 random(32);
  const std::string z(1, '\x1A');
  std::string binary(1500000, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  const std::string body = SparseScreen(random);
  const std::string tails[] = {z + binary, z + "COMNT" + std::string(64, 'c') + SauceRecord(5, 1), ""};
  for (const std::string& tail : tails) {
    const std::string text = body + tail;
    FakeFiles through_block;
    through_block.old_text = text;
    const std::string expected = Stamp(through_block, Marks());
    for (const uint32_t shortest : {kStampSystemCopyMin, 1u}) {
      for (const size_t chunk : {size_t{1} << 20, size_t{4096}}) {
        for (const size_t copy_room : {std::string::npos, size_t{0}, size_t{1}, size_t{70000}, size_t{1500000},
                                       text.size() - 50}) {
          if (chunk == 4096 && shortest == kStampSystemCopyMin && copy_room != std::string::npos) continue;
          StampSystemCopyMin = shortest;
          FakeFiles files;
          files.old_text = text;
          files.chunk = chunk;
          files.copy_room = copy_room;
          const std::string result = Stamp(files, Marks(), true);
          StampSystemCopyMin = kStampSystemCopyMin;
          const std::string what = "tail " + std::to_string(tail.size()) + ", shortest " + std::to_string(shortest) +
                                   ", chunk " + std::to_string(chunk) + ", copy room " + std::to_string(copy_room);
          EXPECT_TRUE(result == expected) << what;
          if (copy_room == std::string::npos && (chunk > 4096 || shortest == 1)) {
            EXPECT_GT(files.copied, text.size() / 3) << "the long stretches went by the system's copy, " << what;
          }
          if (copy_room == std::string::npos && chunk == 4096 && shortest == kStampSystemCopyMin) {
            // A SAUCE tail is too short to be worth a call.
            const bool sauce = tail.size() < 1000;
            EXPECT_EQ(files.copied, sauce ? 0 : tail.size()) << "blocks shorter than a copy's worth go through the write block";
          }
        }
      }
    }
  }
}

// The host's own files, as the stamping command drives them; copy_old
// also counts what the system copied.
struct HostFiles {
  host::Rewrite rewrite;
  uint64_t copied = 0;
};

int HostRead(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  return host::Read(static_cast<HostFiles*>(context)->rewrite.old_file, buffer, count, got);
}
int HostWrite(void* context, const uint8_t* buffer, uint32_t count) {
  return host::WriteNewText(static_cast<HostFiles*>(context)->rewrite, buffer, count);
}
int HostSeek(void* context, uint64_t offset) {
  return host::Seek(static_cast<HostFiles*>(context)->rewrite.old_file, offset);
}
uint64_t HostCopyOld(void* context, uint64_t offset, uint64_t count) {
  auto* files = static_cast<HostFiles*>(context);
  const uint64_t copied = files->rewrite.copy_old(files->rewrite, offset, count);
  files->copied += copied;
  return copied;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the system copies between two files in `dir` at all.
bool SystemCopiesIn(const std::string& dir) {
  const std::string from = dir + "/probe.from";
  std::ofstream(from, std::ios::binary) << std::string(8192, 'p');
  const int in = open(from.c_str(), O_RDONLY);
  const int out = open((dir + "/probe.to").c_str(), O_WRONLY | O_CREAT, 0600);
  const bool copies = in >= 0 && out >= 0 && copy_file_range(in, nullptr, out, nullptr, 8192, 0) > 0;
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  unlink(from.c_str());
  unlink((dir + "/probe.to").c_str());
  return copies;
}

// The same sparse screens stamped by the POSIX host on the machine's own
// file systems (the test's temporary directory, a tmpfs, the disk), as
// the host chooses (a local file system writes from the write block) and
// with the system's copy asked everywhere: the bytes are those of the
// copy through the write block, whether the system copied the long
// stretches or refused.
TEST(CopyStampedText, TheHostsSystemCopyGivesTheSameBytesOnEachFileSystem) {
  std::mt19937 random(33);
  const std::string z(1, '\x1A');
  const std::string text = SparseScreen(random) + z + std::string(700000, '\x1A') + "~tail~";
  FakeFiles through_block;
  through_block.old_text = text;
  const std::string expected = Stamp(through_block, Marks());
  std::vector<std::string> places = {MakeTempDir()};
  // Folders on the other file systems, where they can be made.
  std::vector<std::unique_ptr<TempDir>> others;
  for (const char* root : {"/dev/shm", "/var/tmp"}) {
    if (access(root, W_OK) != 0) continue;
    try {
      others.push_back(std::make_unique<TempDir>(root));
      places.push_back(others.back()->path());
    } catch (const std::runtime_error&) {
      // That file system is left out.
    }
  }
  for (const std::string& dir : places) {
    for (const bool everywhere : {false, true}) {
      const std::string path = dir + "/SPARSE.ANS";
      std::ofstream(path, std::ios::binary) << text;
      TestCopyInSystemEverywhere(everywhere);
      HostFiles files{host::Rewrite{ShortString(path.c_str()), ShortString(), host::kNoFile, host::kNoFile, false}};
      ASSERT_EQ(host::BeginRewrite(files.rewrite), 0) << dir;
      const int created = host::CreateNewText(files.rewrite);
      TestCopyInSystemEverywhere(false);
      ASSERT_EQ(created, 0) << dir;
      if (everywhere) {
        ASSERT_NE(files.rewrite.copy_old, nullptr) << "the POSIX host offers the system's copy";
      }
      const StampStreams streams{&files,  HostRead, HostWrite, HostSeek, nullptr, nullptr,
                                 files.rewrite.copy_old != nullptr ? HostCopyOld : nullptr, nullptr, nullptr};
      CopyStampedText(streams, Marks());
      ASSERT_EQ(host::FinishRewrite(files.rewrite), 0) << dir;
      EXPECT_TRUE(ReadWhole(path) == expected) << dir << (everywhere ? ", copied by the system" : "");
      if (everywhere && SystemCopiesIn(dir)) {
        EXPECT_GT(files.copied, text.size() / 3) << dir;
      }
      unlink(path.c_str());
    }
  }
}

// An irregular screen whose changed places outgrow the room the check
// keeps them in: where the host has a spill they go there and the file is
// read once; a spill that fails part-way, or none, leaves the rest to a
// second read from the first field not kept. The bytes agree with the copy
// every way, with a SAUCE tail whose size is written too.
TEST(CopyStampedText, InPlaceSpillsThePlacesBeyondItsRoomAndReadsTheFileOnce) {
  std::mt19937 random(34);
  const std::string z(1, '\x1A');
  std::string text;
  while (text.size() < 2000000) {
    text += std::string(random() % 3000, 'a');
    text += random() % 2 == 0 ? "~01/21/96~" : "`10:26 pm`";
  }
  text += z + SauceRecord(1, 0);
  FakeFiles copied;
  copied.old_text = text;
  const std::string expected = Stamp(copied, Marks());
  for (const size_t spill_room : {std::string::npos, size_t{0}, size_t{1500}}) {
    for (const size_t chunk : {size_t{65535}, size_t{4093}}) {
      StampPlaceRoom = 1000;
      FakeFiles in_place;
      in_place.old_text = text;
      in_place.chunk = chunk;
      in_place.spill_room = spill_room;
      const bool keeps = StampInPlace(in_place, Marks(), true);
      StampPlaceRoom = kStampPlaceBytes;
      const std::string what = "spill room " + std::to_string(spill_room) + ", chunk " + std::to_string(chunk);
      ASSERT_TRUE(keeps) << what;
      EXPECT_TRUE(in_place.old_text == expected) << what;
      EXPECT_EQ(in_place.seeks == 0, spill_room == std::string::npos) << "read once where it all spilled, " << what;
      if (spill_room == std::string::npos) {
        EXPECT_GT(in_place.spill.size(), 1000u) << what;
      }
    }
  }
}

// The host's in-place pass, its places spilled to the host's scratch
// file once the check's room is full: the file is read once, never again
// from a field not kept, and gets the copy's bytes.
int host_seeks = 0;
int HostCountedSeek(void* context, uint64_t offset) {
  ++host_seeks;
  return HostSeek(context, offset);
}
int HostWriteAt(void* context, uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return host::WriteAt(static_cast<HostFiles*>(context)->rewrite.old_file, offset, buffer, count);
}
int HostWriteFields(void* context, const host::FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                    const uint16_t lengths[2]) {
  return host::WriteFieldsAt(static_cast<HostFiles*>(context)->rewrite, places, count, texts, lengths);
}
int HostSpill(void* context, const uint8_t* bytes, uint32_t count) {
  auto& rewrite = static_cast<HostFiles*>(context)->rewrite;
  return rewrite.spill(rewrite, bytes, count);
}
int HostReadSpill(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto& rewrite = static_cast<HostFiles*>(context)->rewrite;
  return rewrite.read_spill(rewrite, buffer, count, got);
}

TEST(CopyStampedText, TheHostsSpillKeepsAnInPlacePassToOneRead) {
  std::mt19937 random(35);
  std::string text;
  while (text.size() < 3000000) {
    text += std::string(random() % 3000, 'a');
    text += random() % 2 == 0 ? "~01/21/96~" : "`10:26 pm`";
  }
  FakeFiles copied;
  copied.old_text = text;
  const std::string expected = Stamp(copied, Marks());
  const std::string path = MakeTempDir() + "/IRREGULAR.ANS";
  std::ofstream(path, std::ios::binary) << text;
  HostFiles files{host::Rewrite{ShortString(path.c_str()), ShortString(), host::kNoFile, host::kNoFile, false}};
  ASSERT_EQ(host::BeginRewrite(files.rewrite), 0);
  ASSERT_NE(files.rewrite.spill, nullptr) << "the POSIX host offers a spill";
  const StampStreams streams{&files,         HostRead,  HostWrite,    HostCountedSeek, HostWriteAt, HostWriteFields,
                             nullptr,        HostSpill, HostReadSpill};
  host_seeks = 0;
  StampPlaceRoom = 1000;
  bool changes = false;
  const bool keeps = StampKeepsLength(streams, Marks(), changes);
  StampPlaceRoom = kStampPlaceBytes;
  ASSERT_TRUE(keeps && changes);
  ASSERT_EQ(host::StartInPlace(files.rewrite), 0);
  PatchStampedText(streams, Marks());
  ASSERT_EQ(host::FinishInPlace(files.rewrite), 0);
  EXPECT_EQ(host_seeks, 0) << "read once";
  EXPECT_TRUE(ReadWhole(path) == expected);
}

int ExitCodeOf(FakeFiles& files, bool system_copy = false) {
  try {
    Stamp(files, Marks(), system_copy);
  } catch (const ExitRequest& request) {
    EXPECT_EQ(request.error_line.rfind("Runtime error ", 0), 0u) << request.error_line;
    return request.code;
  }
  return 0;
}

TEST(CopyStampedText, AFullDiskOrAFailingReadIsARunTimeError) {
  const std::string text(100000, 'a');
  FakeFiles full;
  full.old_text = text;
  full.room = 40000;
  EXPECT_EQ(ExitCodeOf(full), 101);
  EXPECT_EQ(full.new_text.size(), 40000u);

  FakeFiles unreadable;
  unreadable.old_text = text;
  unreadable.fail_read_at = 50000;
  EXPECT_EQ(ExitCodeOf(unreadable), 100);
  EXPECT_LE(unreadable.new_text.size(), 50000u);

  // A disk that fills while the tail of an unterminated field is copied.
  FakeFiles open_field;
  open_field.old_text = "x~" + text;
  open_field.room = 30000;
  EXPECT_EQ(ExitCodeOf(open_field), 101);
  EXPECT_EQ(open_field.seeks, 2);  // to the start, and back to the open field

  // The system's copy fills the disk: the write of the rest says so.
  FakeFiles full_copying;
  full_copying.old_text = std::string(3000000, 'a') + "~~";
  full_copying.chunk = size_t{1} << 20;
  full_copying.room = 1000000;
  EXPECT_EQ(ExitCodeOf(full_copying, true), 101);
  EXPECT_GT(full_copying.copied, 0u);
  EXPECT_EQ(full_copying.new_text.size(), 1000000u);
}

TEST(IsSauceTail, AcceptsOnlyACtrlZCommentsAndARecordEndingTheFile) {
  const std::string z(1, '\x1A');
  const auto is_tail = [](const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return IsSauceTail(data, data + bytes.size() - 128, static_cast<uint16_t>(bytes.size()));
  };
  EXPECT_TRUE(is_tail(z + SauceRecord(0, 0)));
  EXPECT_TRUE(is_tail(z + "COMNT" + std::string(64, ' ') + SauceRecord(0, 1)));
  EXPECT_FALSE(is_tail("x" + SauceRecord(0, 0)));
  EXPECT_FALSE(is_tail(z + "SAUCE01" + std::string(121, ' ')));
  EXPECT_FALSE(is_tail(z + "COMNT" + SauceRecord(0, 0)));
  EXPECT_FALSE(is_tail(z + std::string(64, ' ') + SauceRecord(0, 1)));
}

}  // namespace
