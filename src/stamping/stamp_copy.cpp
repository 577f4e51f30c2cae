#include "stamping/stamp_copy.h"

#include "toolkit/fatal_error.h"

// The size of the write block; the build may pick another. A DOS program
// keeps all its data in one 64 KB segment, so blocks stay small there; a
// 64-bit host takes blocks near the largest one read or write can move,
// which saves most of the system's time per call.
#ifndef QUILLO_STAMP_BLOCK
#define QUILLO_STAMP_BLOCK (UINTPTR_MAX > 0xFFFFFFFFu ? 61440 : 16384)
#endif

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint16_t kBlock = QUILLO_STAMP_BLOCK;
static_assert(kBlock >= 16, "blocks of at least a few bytes");

constexpr char kSauceId[] = "SAUCE00";
constexpr char kCommentId[] = "COMNT";
constexpr uint16_t kCommentLineSize = 64;
constexpr uint16_t kSauceFileSizeOffset = 90;

uint8_t ReadBuffer[kBlock];
uint8_t WriteBuffer[kBlock];

struct CopyState {
  const StampStreams* streams;
  uint64_t in_offset;  // where ReadBuffer[0] stands in the old file
  uint16_t in_pos;
  uint16_t in_len;
  uint16_t out_len;
  uint64_t written;  // bytes of the new text so far
  // The replacement texts, read again for each block that has fields.
  bool date_read;
  bool time_read;
  ShortString date_text;
  ShortString time_text;
};

void Flush(CopyState& s) {
  if (s.out_len == 0) return;
  CheckIo(s.streams->write(s.streams->context, WriteBuffer, s.out_len), kPlaceStampWrite);
  s.out_len = 0;
}

void Put(CopyState& s, const uint8_t* bytes, uint32_t count) {
  s.written += count;
  while (count > 0) {
    uint32_t room = kBlock - s.out_len;
    if (room > count) room = count;
    __builtin_memcpy(WriteBuffer + s.out_len, bytes, room);
    s.out_len = static_cast<uint16_t>(s.out_len + room);
    bytes += room;
    count -= room;
    if (s.out_len == kBlock) Flush(s);
  }
}

// Reads the next block; false at the end of the old file.
bool Fill(CopyState& s) {
  s.in_offset += s.in_len;
  uint16_t got = 0;
  CheckIo(s.streams->read(s.streams->context, ReadBuffer, kBlock, got), kPlaceStampRead);
  s.in_pos = 0;
  s.in_len = got;
  s.date_read = false;
  s.time_read = false;
  return got != 0;
}

// Plain text is skipped a chunk at a time; a chunk that holds a stop is
// narrowed to a slice before the bytes are looked at one by one, since a
// stop turns up in about every sixteenth chunk of a screen file.
constexpr int kScanChunk = 64;
constexpr int kScanSlice = 16;

bool IsStop(uint8_t c, uint8_t date_char, uint8_t time_char) {
  return c == date_char || c == time_char || c == kCtrlZ;
}

// True when one of the `size` bytes at p ends plain text. The test has no
// branch per byte, so the compiler can compare many bytes at once.
template <int size>
bool HasStop(const uint8_t* p, uint8_t date_char, uint8_t time_char) {
  uint8_t hit = 0;
  for (int i = 0; i < size; ++i) hit |= static_cast<uint8_t>(IsStop(p[i], date_char, time_char));
  return hit != 0;
}

// The first byte of [p, end) that ends a run of plain text: either marker
// or Ctrl-Z; `end` when there is none.
const uint8_t* FindStop(const uint8_t* p, const uint8_t* end, uint8_t date_char, uint8_t time_char) {
  while (end - p >= kScanChunk && !HasStop<kScanChunk>(p, date_char, time_char)) p += kScanChunk;
  while (end - p >= kScanSlice && !HasStop<kScanSlice>(p, date_char, time_char)) p += kScanSlice;
  while (p != end && !IsStop(*p, date_char, time_char)) ++p;
  return p;
}

const uint8_t* FindByte(const uint8_t* p, const uint8_t* end, uint8_t c) {
  while (p != end && *p != c) ++p;
  return p;
}

// Drops the old text of a field up to and including its closing marker;
// false when the file ends first.
bool SkipField(CopyState& s, uint8_t marker) {
  for (;;) {
    const uint8_t* end = ReadBuffer + s.in_len;
    const uint8_t* close = FindByte(ReadBuffer + s.in_pos, end, marker);
    if (close != end) {
      s.in_pos = static_cast<uint16_t>(close - ReadBuffer + 1);
      return true;
    }
    s.in_pos = s.in_len;
    if (!Fill(s)) return false;
  }
}

// The texts are read from the clock once for each block of the old file
// that has fields, not once for every field: a block takes microseconds, far
// below the clock's minutes, and reading the date and time for each of
// thousands of fields would cost more than the whole copy.
void PutReplacement(CopyState& s, const StampMarks& marks, uint8_t marker) {
  const ShortString* text = &s.time_text;
  if (marker == marks.date_char) {
    if (!s.date_read) s.date_text = marks.date_text();
    s.date_read = true;
    text = &s.date_text;
  } else {
    if (!s.time_read) s.time_text = marks.time_text();
    s.time_read = true;
  }
  if (!marks.no_marks) Put(s, &marker, 1);
  Put(s, text->Bytes(), static_cast<uint32_t>(text->Length()));
  if (!marks.no_marks) Put(s, &marker, 1);
}

// Reads the old file again from `from` to its end and copies it unchanged,
// but for `patch_count` bytes at `patch_at`, which take `patch`.
void PutRestFrom(CopyState& s, uint64_t from, const uint8_t* patch = nullptr, uint64_t patch_at = 0,
                 int patch_count = 0) {
  CheckIo(s.streams->restart(s.streams->context), kPlaceStampRestart);
  s.in_offset = 0;
  s.in_pos = 0;
  s.in_len = 0;
  do {
    if (!Fill(s)) return;
  } while (s.in_offset + s.in_len <= from);
  s.in_pos = static_cast<uint16_t>(from - s.in_offset);
  do {
    for (int i = 0; i < patch_count; ++i) {
      const uint64_t at = patch_at + static_cast<uint64_t>(i);
      if (at >= s.in_offset + s.in_pos && at < s.in_offset + s.in_len) ReadBuffer[at - s.in_offset] = patch[i];
    }
    Put(s, ReadBuffer + s.in_pos, static_cast<uint32_t>(s.in_len - s.in_pos));
  } while (Fill(s));
}

bool StartsWith(const uint8_t* bytes, const char* text) {
  for (; *text != '\0'; ++bytes, ++text) {
    if (*bytes != static_cast<uint8_t>(*text)) return false;
  }
  return true;
}

// The text ends at a Ctrl-Z outside a field. What follows is dropped,
// unless it is exactly a SAUCE tail: BBS software reads the screen's size,
// width, colours and font from it, so it stays, and its file size becomes
// the length of the new text. The tail is first only measured (its start
// and its last 128 bytes are kept), then read again and copied.
void EndAtCtrlZ(CopyState& s) {
  const uint64_t tail_start = s.in_offset + s.in_pos;
  uint8_t head[kSauceHeadSize] = {};
  uint8_t ring[kSauceRecordSize];
  uint16_t length = 0;
  do {
    for (uint16_t i = s.in_pos; i < s.in_len && length <= kSauceTailMax; ++i, ++length) {
      if (length < kSauceHeadSize) head[length] = ReadBuffer[i];
      ring[length % kSauceRecordSize] = ReadBuffer[i];
    }
    s.in_pos = s.in_len;
  } while (length <= kSauceTailMax && Fill(s));
  if (length < kSauceRecordSize || length > kSauceTailMax) return;
  uint8_t record[kSauceRecordSize];
  for (uint16_t i = 0; i < kSauceRecordSize; ++i) record[i] = ring[(length + i) % kSauceRecordSize];
  if (!IsSauceTail(head, record, length)) return;
  // The field holds 32 bits, little-endian; a longer text gives 0.
  const uint32_t size = s.written > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(s.written);
  uint8_t field[4];
  for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(size >> (8 * i));
  PutRestFrom(s, tail_start, field, tail_start + length - kSauceRecordSize + kSauceFileSizeOffset, 4);
}

}  // namespace

bool IsSauceTail(const uint8_t* head, const uint8_t* record, uint16_t length) {
  if (length < 1 + kSauceRecordSize || length > kSauceTailMax || head[0] != kCtrlZ) return false;
  if (!StartsWith(record, kSauceId)) return false;
  const uint16_t block = static_cast<uint16_t>(length - 1 - kSauceRecordSize);
  if (block == 0) return true;
  if (block < 5 + kCommentLineSize || (block - 5) % kCommentLineSize != 0) return false;
  return StartsWith(head + 1, kCommentId);
}

void CopyStampedText(const StampStreams& streams, const StampMarks& marks) {
  CopyState s{&streams, 0, 0, 0, 0, 0, false, false, ShortString(), ShortString()};
  for (;;) {
    if (s.in_pos == s.in_len && !Fill(s)) break;
    const uint8_t* start = ReadBuffer + s.in_pos;
    const uint8_t* end = ReadBuffer + s.in_len;
    const uint8_t* stop = FindStop(start, end, marks.date_char, marks.time_char);
    Put(s, start, static_cast<uint32_t>(stop - start));
    s.in_pos = static_cast<uint16_t>(stop - ReadBuffer);
    if (stop == end) continue;
    const uint8_t c = *stop;
    // The end of the text is tested before a marker: a Ctrl-Z marker
    // character still ends the text outside a field.
    if (c == kCtrlZ) {
      EndAtCtrlZ(s);
      break;
    }
    const uint64_t field_start = s.in_offset + s.in_pos;
    ++s.in_pos;
    if (!SkipField(s, c)) {
      // A field that never closes keeps its bytes.
      PutRestFrom(s, field_start);
      break;
    }
    PutReplacement(s, marks, c);
  }
  Flush(s);
}
