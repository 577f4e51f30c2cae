#include "stamping/stamp_copy.h"

#include <type_traits>

#include "toolkit/fatal_error.h"

// The sizes of the write and read blocks; the build may pick others. A
// DOS program keeps all its data in one 64 KB segment (and is compiled as
// 32-bit code), so blocks stay small there. A 64-bit host writes blocks of
// 1 MiB, which saves most of the system's time per call and keeps every
// write of the new file aligned, and reads blocks of 128 KiB, which stay
// in the processor's cache while they are scanned.
#ifndef QUILLO_STAMP_BLOCK
#define QUILLO_STAMP_BLOCK (UINTPTR_MAX > 0xFFFFFFFFu ? 1048576u : 16384u)
#endif
#ifndef QUILLO_STAMP_READ_BLOCK
#define QUILLO_STAMP_READ_BLOCK (QUILLO_STAMP_BLOCK > 131072u ? 131072u : QUILLO_STAMP_BLOCK)
#endif

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint32_t kBlock = QUILLO_STAMP_BLOCK;
constexpr uint32_t kReadBlock = QUILLO_STAMP_READ_BLOCK;
static_assert(kBlock >= 16 && kReadBlock >= 16, "blocks of at least a few bytes");

constexpr char kSauceId[] = "SAUCE00";
constexpr char kCommentId[] = "COMNT";
constexpr uint16_t kCommentLineSize = 64;
constexpr uint16_t kSauceFileSizeOffset = 90;

// The longest field text that can keep its length: a replacement of at
// most 255 bytes between two markers. An old field longer than that always
// changes length, so its bytes need not be kept.
constexpr uint16_t kFieldMax = 2 + 255;

// In place, the places are handed to write_fields this many at a time:
// 512 KiB of them, so that a dense screen's 4 MiB of fields cost the file
// layer one call.
#ifndef QUILLO_STAMP_PLACE_BATCH
#define QUILLO_STAMP_PLACE_BATCH (UINTPTR_MAX > 0xFFFFFFFFu ? 65536u : 16u)
#endif
constexpr uint32_t kPlaceBatch = QUILLO_STAMP_PLACE_BATCH;

// 64-bit hosts copy short stretches 16 bytes at a time, reading and
// writing over up to 15 bytes past their ends: the blocks have that slack.
constexpr uint32_t kSlack = UINTPTR_MAX > 0xFFFFFFFFu ? 16 : 0;
uint8_t ReadBuffer[kReadBlock + kSlack];
uint8_t WriteBuffer[kBlock + kSlack];
// In place: the places of the fields that change, as the check found them,
// and a batch of them in the form write_fields takes. Each place is kept as
// a value: its distance from the one before (the first counted from one
// byte before the file), doubled, plus its kind, seven bits a byte, the top
// bit telling that another byte follows. A dense screen repeats itself
// (lines of one length, a date field and a time field in turn), so a place
// whose value is that of the place before, or of the one before that, starts
// a run: value 0, which no place has, then the run's length, doubled, plus
// one for the second kind. A screen of regular lines keeps its places in a
// few bytes at any size.
uint8_t KeptPlaces[kStampPlaceBytes];
host::FieldPlace Places[kPlaceBatch];

// The length of a field as it is read: any file's size on a 64-bit host;
// a DOS file is below 4 GiB, and 32 bits keep the DOS program's code short.
using FieldLength = std::conditional_t<(UINTPTR_MAX > 0xFFFFFFFFu), uint64_t, uint32_t>;

constexpr bool kInPlace = kStampInPlace;

constexpr bool kSystemCopy = kStampSystemCopy;

enum class Mode : uint8_t {
  kCopy,   // the new text to the new file
  kCheck,  // tell whether every field keeps its length, keeping the places that change
  kPatch,  // the file keeps its length: the places found are written back
};

struct CopyState {
  const StampStreams* streams;
  Mode mode;
  uint64_t in_offset;  // where ReadBuffer[0] stands in the old file
  uint32_t in_pos;
  uint32_t in_len;
  uint32_t out_len;
  uint64_t written;  // bytes of the new text so far
  // Copying: whole blocks of plain text read and not yet put, left to
  // copy_old. They come after everything in WriteBuffer.
  uint64_t pending_from;
  uint64_t pending_count;
  // The replacement texts, read again for each block that has fields.
  bool date_read;
  bool time_read;
  ShortString date_text;
  ShortString time_text;
  // Checking and patching: the old field's bytes, markers included, in
  // ReadBuffer when they are all there, else kept in old_field.
  uint8_t old_field[kFieldMax];
  const uint8_t* old_field_bytes;
  // May exceed kFieldMax (then only that many bytes are kept) and 4 GiB:
  // a field of any length that changes length must be seen to change it.
  FieldLength old_field_length;
  bool same_length;
  bool changes;
  uint32_t places;  // in Places
  uint32_t kept_bytes;  // of KeptPlaces
  uint64_t last_kept;   // the place kept last, which the next one counts from
  uint64_t recent[2];   // the values of the last two places kept, the last first
  uint8_t run_period;   // 1 or 2 while a run is open, else 0
  uint32_t run_length;  // places in the open run
  // Checking found more changed fields than KeptPlaces holds: the rest are
  // found again from resume_at, the opening marker of the first not kept.
  bool places_full;
  // The places kept so far that went to the host's spill when KeptPlaces
  // filled, ahead of those in KeptPlaces; a spill that failed is not
  // asked again.
  uint64_t spilled;
  bool spill_failed;
  uint64_t resume_at;
  // A SAUCE tail whose file size changes (in place).
  bool sauce_changes;
  uint64_t sauce_at;
  uint8_t sauce_size[4];
};

// Whether the run copies (else it checks or patches in place).
bool Copies(const CopyState& s) { return !kInPlace || s.mode == Mode::kCopy; }

void WriteOut(CopyState& s) {
  if (s.out_len == 0) return;
  CheckIo(s.streams->write(s.streams->context, WriteBuffer, s.out_len), kPlaceStampWrite);
  s.out_len = 0;
}

// Appends `count` bytes of the old file from `from` to the new text by
// copy_old; what it leaves is read again and written through the write
// block, and the read goes on where it was.
void CopyOld(CopyState& s, uint64_t from, uint64_t count) {
  WriteOut(s);
  const uint64_t copied = s.streams->copy_old(s.streams->context, from, count);
  if (copied >= count) return;
  CheckIo(s.streams->seek(s.streams->context, from + copied), kPlaceStampRestart);
  for (uint64_t left = count - copied; left > 0;) {
    uint32_t got = 0;
    CheckIo(s.streams->read(s.streams->context, WriteBuffer, left < kBlock ? static_cast<uint32_t>(left) : kBlock, got),
            kPlaceStampRead);
    // The file is shorter than when it was read: the new text would not
    // be the old one's.
    if (got == 0) CheckIo(kReadError, kPlaceStampRead);
    CheckIo(s.streams->write(s.streams->context, WriteBuffer, got), kPlaceStampWrite);
    left -= got;
  }
  CheckIo(s.streams->seek(s.streams->context, s.in_offset + s.in_len), kPlaceStampRestart);
}

// Puts the pending blocks, after what the write block holds.
void PutPending(CopyState& s) {
  const uint64_t count = s.pending_count;
  s.pending_count = 0;
  CopyOld(s, s.pending_from, count);
}

// Leaves the block read to copy_old when it is plain text from its first
// byte (`from`) to its last (`stop`) and long enough to be worth a call;
// false when the caller is to put it.
bool PendsBlock(CopyState& s, const uint8_t* from, const uint8_t* stop) {
  if (!kSystemCopy || from != ReadBuffer || stop != ReadBuffer + s.in_len || s.in_len < StampSystemCopyMin ||
      !Copies(s) || s.streams->copy_old == nullptr) {
    return false;
  }
  if (s.pending_count != 0 && s.pending_from + s.pending_count != s.in_offset) PutPending(s);
  if (s.pending_count == 0) s.pending_from = s.in_offset;
  s.pending_count += s.in_len;
  s.written += s.in_len;
  s.in_pos = s.in_len;
  return true;
}

void Flush(CopyState& s) {
  if (kSystemCopy && s.pending_count != 0) PutPending(s);
  WriteOut(s);
}

// Adds bytes to the new text; in place only their count matters.
void Put(CopyState& s, const uint8_t* bytes, uint32_t count) {
  if (kSystemCopy && s.pending_count != 0 && count != 0) PutPending(s);
  s.written += count;
  if (!Copies(s)) return;
  while (count > 0) {
    uint32_t room = kBlock - s.out_len;
    if (room > count) room = count;
    __builtin_memcpy(WriteBuffer + s.out_len, bytes, room);
    s.out_len += room;
    bytes += room;
    count -= room;
    if (s.out_len == kBlock) WriteOut(s);
  }
}

void WritePlaces(CopyState& s) {
  if (s.places == 0) return;
  const uint8_t* const texts[2] = {s.date_text.Bytes(), s.time_text.Bytes()};
  const uint16_t lengths[2] = {static_cast<uint16_t>(s.date_text.Length()),
                               static_cast<uint16_t>(s.time_text.Length())};
  CheckIo(s.streams->write_fields(s.streams->context, Places, s.places, texts, lengths), kPlaceStampWrite);
  s.places = 0;
}

// Adds a place to the batch, writing the batch once it is full.
void BatchPlace(CopyState& s, host::FieldPlace place) {
  if (s.places == kPlaceBatch) WritePlaces(s);
  Places[s.places++] = place;
}

// The most bytes one kept item takes: a run's 0 and its length, kept free
// when the run opens.
constexpr uint32_t kItemMax = 1 + 10;
constexpr uint64_t kBeforeTheFile = ~uint64_t{0};  // where the first place counts from

void StoreValue(CopyState& s, uint64_t value) {
  for (; value >= 0x80; value >>= 7) KeptPlaces[s.kept_bytes++] = static_cast<uint8_t>(value | 0x80);
  KeptPlaces[s.kept_bytes++] = static_cast<uint8_t>(value);
}

uint32_t ValueBytes(uint64_t value) {
  uint32_t count = 1;
  for (; value >= 0x80; value >>= 7) ++count;
  return count;
}

void NoteValue(uint64_t recent[2], uint64_t value) {
  recent[1] = recent[0];
  recent[0] = value;
}

// Closes the open run; its bytes were kept free when it opened. A run of
// one place is kept as that place's value.
void CloseRun(CopyState& s) {
  if (!kInPlace || s.run_period == 0) return;
  if (s.run_length == 1) {
    StoreValue(s, s.recent[0]);
  } else {
    StoreValue(s, 0);
    StoreValue(s, (uint64_t{s.run_length} << 1) | (s.run_period - 1u));
  }
  s.run_period = 0;
}

// Where the host has a spill, KeptPlaces goes to it each time this much of
// it is used: the program's memory stays smaller (its pages are touched
// only so far), and the spill takes a call per megabyte.
constexpr uint32_t kSpillRoom = kStampPlaceBytes > (uint32_t{1} << 20) ? uint32_t{1} << 20 : kStampPlaceBytes;

// Whether `bytes` more fit in KeptPlaces. Where they do not and the host
// has a spill, the places kept so far go there and KeptPlaces starts
// again, so that the file is read once at any size.
bool HasRoom(CopyState& s, uint32_t room, uint32_t bytes) {
  if (room - s.kept_bytes >= bytes) return true;
  if (s.streams->spill == nullptr || s.spill_failed || room < bytes) return false;
  if (s.streams->spill(s.streams->context, KeptPlaces, s.kept_bytes) != 0) {
    s.spill_failed = true;
    return false;
  }
  s.spilled += s.kept_bytes;
  s.kept_bytes = 0;
  return true;
}

// Keeps a place in KeptPlaces; false when it does not fit.
bool KeepCompactly(CopyState& s, uint64_t place, uint64_t kind) {
  const uint64_t value = ((place - s.last_kept) << 1) | kind;
  uint32_t room = StampPlaceRoom < kStampPlaceBytes ? StampPlaceRoom : kStampPlaceBytes;
  if (s.streams->spill != nullptr && room > kSpillRoom) room = kSpillRoom;
  if (kInPlace && s.run_period != 0) {
    if (value == s.recent[s.run_period - 1]) {
      ++s.run_length;
    } else {
      CloseRun(s);
    }
  }
  if (!kInPlace || s.run_period == 0) {
    if (kInPlace && (value == s.recent[0] || value == s.recent[1])) {
      if (!HasRoom(s, room, kItemMax)) return false;
      s.run_period = value == s.recent[0] ? 1 : 2;
      s.run_length = 1;
    } else {
      if (!HasRoom(s, room, ValueBytes(value))) return false;
      StoreValue(s, value);
    }
  }
  NoteValue(s.recent, value);
  s.last_kept = place;
  return true;
}

uint64_t LoadValue(const uint8_t* bytes, uint32_t& i) {
  uint64_t value = 0;
  int shift = 0;
  uint8_t byte;
  do {
    byte = bytes[i++];
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
}

// Where the decoding of kept places stands.
struct PlaceDecoder {
  uint64_t place = kBeforeTheFile;
  uint64_t recent[2] = {0, 0};
};

// Batches the places kept in `bytes`: all of them, or with `more` to come
// after them, those whose item lies whole in the first `length` bytes;
// gives where it stopped.
uint32_t BatchKeptPlaces(CopyState& s, PlaceDecoder& d, const uint8_t* bytes, uint32_t length, bool more) {
  uint32_t i = 0;
  while (i < length && (!more || length - i >= kItemMax)) {
    uint64_t value = LoadValue(bytes, i);
    uint64_t count = 1;
    int period = 0;
    if (value == 0) {
      const uint64_t run = LoadValue(bytes, i);
      count = run >> 1;
      period = static_cast<int>(run & 1) + 1;
    }
    for (; count > 0; --count) {
      if (period != 0) value = d.recent[period - 1];
      d.place += value >> 1;
      BatchPlace(s, host::FieldPlace(d.place, static_cast<host::FieldKind>(value & 1)));
      NoteValue(d.recent, value);
    }
  }
  return i;
}

// Batches the places that went to the spill, read back through ReadBuffer
// (patching reads the old file only after them).
void BatchSpilledPlaces(CopyState& s, PlaceDecoder& d) {
  uint64_t left = s.spilled;
  uint32_t held = 0;
  while (left > 0 || held > 0) {
    uint32_t want = kReadBlock - held;
    if (want > left) want = static_cast<uint32_t>(left);
    uint32_t got = 0;
    if (want > 0) {
      CheckIo(s.streams->read_spill(s.streams->context, ReadBuffer + held, want, got), kPlaceStampRead);
      if (got == 0) CheckIo(kReadError, kPlaceStampRead);
    }
    left -= got;
    held += got;
    const uint32_t done = BatchKeptPlaces(s, d, ReadBuffer, held, left > 0);
    held -= done;
    for (uint32_t i = 0; i < held; ++i) ReadBuffer[i] = ReadBuffer[done + i];
  }
}

// Writes the places the check kept, a batch at a time.
void WriteKeptPlaces(CopyState& s) {
  PlaceDecoder decoder;
  if (kInPlace && s.spilled != 0) BatchSpilledPlaces(s, decoder);
  BatchKeptPlaces(s, decoder, KeptPlaces, s.kept_bytes, false);
  s.kept_bytes = 0;
  WritePlaces(s);
}

// Notes a field that changes: its new text (`kind` 0 the date, 1 the time)
// goes to `place`; the field opens at `field_start`. Checking writes
// nothing, so once KeptPlaces is full it only goes on checking; patching
// writes the places a batch at a time.
void KeepPlace(CopyState& s, uint64_t place, uint64_t kind, uint64_t field_start) {
  s.changes = true;
  if (!kInPlace || s.mode == Mode::kPatch) {
    BatchPlace(s, host::FieldPlace(place, static_cast<host::FieldKind>(kind)));
    return;
  }
  if (s.places_full) return;
  if (!KeepCompactly(s, place, kind)) {
    s.places_full = true;
    s.resume_at = field_start;
  }
}

// Reads the next block; false at the end of the old file.
bool Fill(CopyState& s) {
  s.in_offset += s.in_len;
  uint32_t got = 0;
  CheckIo(s.streams->read(s.streams->context, ReadBuffer, kReadBlock, got), kPlaceStampRead);
  s.in_pos = 0;
  s.in_len = got;
  // Checking and patching must agree on every field's length, so both
  // keep the texts that checking read first.
  if (Copies(s)) {
    s.date_read = false;
    s.time_read = false;
  }
  return got != 0;
}

// Plain text is looked at a machine word at a time: a word's bytes that
// equal a given byte are found with a few integer operations, exactly (no
// byte is reported that does not match), so that the first of them is the
// first match. Long runs of plain text are skipped a chunk at a time with a
// test that has no branch per byte, which the compiler turns into compares
// of many bytes at once; a screen file has a field about every kilobyte,
// a dense one every few words.
using Word = uintptr_t;  // the machine word: 64 bits on a 64-bit host (Windows too), 32 in the DOS program
constexpr Word kEveryByte = ~Word{0} / 0xFF;  // 0x01 in every byte
constexpr Word kLowBits = kEveryByte * 0x7F;
constexpr long kWordSize = sizeof(Word);
#if defined(__SSE2__) && UINTPTR_MAX > 0xFFFFFFFFu
#define QUILLO_VECTOR_SCAN 1  // 16 bytes at a time, see below
#else
#define QUILLO_VECTOR_SCAN 0
constexpr int kScanChunk = 64;
#endif

// The high bit of every zero byte of `x`, and no other bit.
Word ZeroBytes(Word x) { return ~(((x & kLowBits) + kLowBits) | x | kLowBits); }

Word LoadWord(const uint8_t* p) {
  Word word;
  __builtin_memcpy(&word, p, sizeof word);
  return word;
}

// The index of the first byte in memory that ZeroBytes marked.
// On 64-bit Windows a long is 32 bits: the word's count takes the long long.
int FirstMarked(Word marks) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  if constexpr (sizeof(Word) > sizeof(unsigned long)) return __builtin_clzll(marks) >> 3;
  return __builtin_clzl(marks) >> 3;
#else
  if constexpr (sizeof(Word) > sizeof(unsigned long)) return __builtin_ctzll(marks) >> 3;
  return __builtin_ctzl(marks) >> 3;
#endif
}

bool IsStop(uint8_t c, uint8_t date_char, uint8_t time_char) {
  return c == date_char || c == time_char || c == kCtrlZ;
}

#if !QUILLO_VECTOR_SCAN
// True when one of the kScanChunk bytes at p ends plain text.
bool ChunkHasStop(const uint8_t* p, uint8_t date_char, uint8_t time_char) {
  uint8_t hit = 0;
  for (int i = 0; i < kScanChunk; ++i) {
    hit |= static_cast<uint8_t>(-static_cast<uint8_t>(IsStop(p[i], date_char, time_char)));
  }
  return hit != 0;
}
#endif

struct StopWords {
  Word date_char;
  Word time_char;
  Word ctrl_z;
};

Word StopBytes(Word word, const StopWords& stops) {
  return ZeroBytes(word ^ stops.date_char) | ZeroBytes(word ^ stops.time_char) | ZeroBytes(word ^ stops.ctrl_z);
}

// Where the processor compares 16 bytes at once (SSE2, which every x86-64
// has), plain text is looked at 16 bytes a step: the bytes equal to a given
// one come out as a mask of bits, the first of which is the first match.
// A dense screen has a field every few dozen bytes, so a step costs about
// what a word does and covers twice as much.
#if QUILLO_VECTOR_SCAN
using Vector = char __attribute__((vector_size(16)));
constexpr long kVectorSize = sizeof(Vector);

Vector LoadVector(const uint8_t* p) {
  Vector v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

Vector Splat(uint8_t c) { return Vector{} + static_cast<char>(c); }

int MatchMask(Vector matches) { return __builtin_ia32_pmovmskb128(matches); }
#endif

// The first byte of [p, end) that ends a run of plain text: either marker
// or Ctrl-Z; `end` when there is none. The next two words are tried
// before the chunks, as the next field is often that close.
const uint8_t* FindStop(const uint8_t* p, const uint8_t* end, uint8_t date_char, uint8_t time_char) {
#if QUILLO_VECTOR_SCAN
  const Vector date = Splat(date_char), time = Splat(time_char), ctrl_z = Splat(kCtrlZ);
  for (; end - p >= kVectorSize; p += kVectorSize) {
    const Vector v = LoadVector(p);
    const int marks = MatchMask(reinterpret_cast<Vector>((v == date) | (v == time) | (v == ctrl_z)));
    if (marks != 0) return p + __builtin_ctz(static_cast<unsigned>(marks));
  }
#endif
  const StopWords stops{date_char * kEveryByte, time_char * kEveryByte, kCtrlZ * kEveryByte};
#if !QUILLO_VECTOR_SCAN
  for (int i = 0; i < 2 && end - p >= kWordSize; ++i, p += kWordSize) {
    const Word marks = StopBytes(LoadWord(p), stops);
    if (marks != 0) return p + FirstMarked(marks);
  }
  while (end - p >= kScanChunk && !ChunkHasStop(p, date_char, time_char)) p += kScanChunk;
#endif
  for (; end - p >= kWordSize; p += kWordSize) {
    const Word marks = StopBytes(LoadWord(p), stops);
    if (marks != 0) return p + FirstMarked(marks);
  }
  while (p != end && !IsStop(*p, date_char, time_char)) ++p;
  return p;
}

const uint8_t* FindByte(const uint8_t* p, const uint8_t* end, uint8_t c) {
#if QUILLO_VECTOR_SCAN
  const Vector wanted_vector = Splat(c);
  for (; end - p >= kVectorSize; p += kVectorSize) {
    const int marks = MatchMask(reinterpret_cast<Vector>(LoadVector(p) == wanted_vector));
    if (marks != 0) return p + __builtin_ctz(static_cast<unsigned>(marks));
  }
#endif
  const Word wanted = c * kEveryByte;
  for (; end - p >= kWordSize; p += kWordSize) {
    const Word marks = ZeroBytes(LoadWord(p) ^ wanted);
    if (marks != 0) return p + FirstMarked(marks);
  }
  while (p != end && *p != c) ++p;
  return p;
}

// Keeps old field bytes for the comparison with the new field.
void KeepOldField(CopyState& s, const uint8_t* bytes, uint32_t count) {
  if (s.old_field_length < kFieldMax) {
    const uint32_t room = kFieldMax - static_cast<uint32_t>(s.old_field_length);
    __builtin_memcpy(s.old_field + s.old_field_length, bytes, count < room ? count : room);
  }
  s.old_field_length += count;
}

// Drops the old text of a field up to and including its closing marker;
// false when the file ends first. The opening marker was at in_pos - 1.
// In place the old bytes are kept for the comparison; a field within one
// block (nearly every one) is compared where it was read.
bool SkipField(CopyState& s, uint8_t marker) {
  const bool keep = !Copies(s);
  const uint32_t open = s.in_pos - 1;
  s.old_field_length = 0;
  s.old_field_bytes = s.old_field;
  for (;;) {
    const uint8_t* from = ReadBuffer + s.in_pos;
    const uint8_t* end = ReadBuffer + s.in_len;
    const uint8_t* close = FindByte(from, end, marker);
    if (close != end) {
      const uint32_t after = static_cast<uint32_t>(close - ReadBuffer + 1);
      if (keep && s.old_field_length == 0) {
        s.old_field_bytes = ReadBuffer + open;
        s.old_field_length = after - open;
      } else if (keep) {
        KeepOldField(s, from, static_cast<uint32_t>(close - from + 1));
      }
      s.in_pos = after;
      return true;
    }
    if (keep) {
      if (s.old_field_length == 0) KeepOldField(s, &marker, 1);
      KeepOldField(s, from, static_cast<uint32_t>(end - from));
    }
    s.in_pos = s.in_len;
    if (!Fill(s)) return false;
  }
}

// The texts are read from the clock once for each block of the old file
// that has fields, not once for every field: a block takes well under a
// millisecond, far below the clock's minutes, and reading the date and time
// for each of thousands of fields would cost more than the whole copy.
// In place they are read once for the whole file, so that checking and
// patching agree on every field.
void PutReplacement(CopyState& s, const StampMarks& marks, uint8_t marker, uint64_t field_start) {
  const ShortString* text = &s.time_text;
  uint64_t kind = 1;
  if (marker == marks.date_char) {
    if (!s.date_read) s.date_text = marks.date_text();
    s.date_read = true;
    text = &s.date_text;
    kind = 0;
  } else {
    if (!s.time_read) s.time_text = marks.time_text();
    s.time_read = true;
  }
  const uint32_t length = static_cast<uint32_t>(text->Length());
  if (Copies(s)) {
    if (!marks.no_marks) Put(s, &marker, 1);
    Put(s, text->Bytes(), length);
    if (!marks.no_marks) Put(s, &marker, 1);
    return;
  }
  const uint32_t framed = marks.no_marks ? length : length + 2;
  if (framed != s.old_field_length) {
    s.same_length = false;
    return;
  }
  s.written += framed;
  // The same length, so the old bytes were all kept. Without markers the
  // markers themselves go. Texts are a few bytes: a loop costs less than a
  // call. A field that already holds its new text is left alone.
  const uint32_t skip = marks.no_marks ? 0 : 1;
  const uint8_t* old_text = s.old_field_bytes + skip;
  bool differs = marks.no_marks;
  for (uint32_t i = 0; i < length && !differs; ++i) differs = old_text[i] != text->Bytes()[i];
  if (differs) KeepPlace(s, field_start + skip, kind, field_start);
}

// Copies the old file unchanged from `from` to its end, but for
// `patch_count` bytes at `patch_at`, which take `patch`. In place none of
// it is needed: the rest keeps its length, and its one patch was noted by
// the caller.
void PutRestFrom(CopyState& s, uint64_t from, const uint8_t* patch = nullptr, uint64_t patch_at = 0,
                 int patch_count = 0) {
  if (!Copies(s)) return;
  // The system copies what it can of the rest, or of the stretch before
  // the patch; then the rest is read from where it stopped (at the end of
  // the file that read finds nothing).
  if (kSystemCopy && s.streams->copy_old != nullptr) {
    Flush(s);
    if (patch_count == 0) {
      const uint64_t copied = s.streams->copy_old(s.streams->context, from, kToTheEnd);
      from += copied;
      s.written += copied;
    } else if (patch_at - from >= StampSystemCopyMin) {
      CopyOld(s, from, patch_at - from);
      s.written += patch_at - from;
      from = patch_at;
    }
  }
  CheckIo(s.streams->seek(s.streams->context, from), kPlaceStampRestart);
  s.in_offset = from;
  s.in_pos = 0;
  s.in_len = 0;
  while (Fill(s)) {
    uint32_t done = 0;
    for (int i = 0; i < patch_count; ++i) {
      const uint64_t at = patch_at + static_cast<uint64_t>(i);
      if (at < s.in_offset + done || at >= s.in_offset + s.in_len) continue;
      const uint32_t index = static_cast<uint32_t>(at - s.in_offset);
      Put(s, ReadBuffer + done, index - done);
      Put(s, patch + i, 1);
      done = index + 1;
    }
    Put(s, ReadBuffer + done, s.in_len - done);
  }
}

bool StartsWith(const uint8_t* bytes, const char* text) {
  for (; *text != '\0'; ++bytes, ++text) {
    if (*bytes != static_cast<uint8_t>(*text)) return false;
  }
  return true;
}

// The text ends at a Ctrl-Z outside a field; that Ctrl-Z and everything
// after it are copied unchanged, as data that is not text. A tail that is
// exactly a SAUCE record gets one change: BBS software reads the screen's
// size, width, colours and font from it, and its file size becomes the
// length of the new text. The tail is first only measured (its start and
// its last 128 bytes are kept), then read again and copied.
void EndAtCtrlZ(CopyState& s) {
  const uint64_t tail_start = s.in_offset + s.in_pos;
  uint8_t head[kSauceHeadSize] = {};
  uint8_t ring[kSauceRecordSize];
  uint16_t length = 0;
  do {
    for (uint32_t i = s.in_pos; i < s.in_len && length <= kSauceTailMax; ++i, ++length) {
      if (length < kSauceHeadSize) head[length] = ReadBuffer[i];
      ring[length % kSauceRecordSize] = ReadBuffer[i];
    }
    s.in_pos = s.in_len;
  } while (length <= kSauceTailMax && Fill(s));
  uint8_t record[kSauceRecordSize];
  const bool sauce = length >= kSauceRecordSize && length <= kSauceTailMax;
  if (sauce) {
    for (uint16_t i = 0; i < kSauceRecordSize; ++i) record[i] = ring[(length + i) % kSauceRecordSize];
  }
  if (!sauce || !IsSauceTail(head, record, length)) {
    PutRestFrom(s, tail_start);
    return;
  }
  // The field holds 32 bits, little-endian; a longer text gives 0.
  const uint32_t size = s.written > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(s.written);
  uint8_t field[4];
  bool differs = false;
  for (int i = 0; i < 4; ++i) {
    field[i] = static_cast<uint8_t>(size >> (8 * i));
    s.sauce_size[i] = field[i];
    if (field[i] != record[kSauceFileSizeOffset + i]) differs = true;
  }
  const uint64_t field_at = tail_start + length - kSauceRecordSize + kSauceFileSizeOffset;
  if (differs && !Copies(s)) {
    s.changes = true;
    s.sauce_changes = true;
    s.sauce_at = field_at;
  }
  PutRestFrom(s, tail_start, field, field_at, 4);
}

// 64-bit hosts stamp the fields that lie whole in the block read, with
// their texts at hand, in one short loop (FieldsInBlock); anything more (a
// field across blocks, a text still to be read, a field that changes its
// length in place, Ctrl-Z) is left at its opening marker to the general
// way. The DOS program, whose code must stay small, takes the general way
// alone.
constexpr bool kFieldLoop = UINTPTR_MAX > 0xFFFFFFFFu;

// Copies `count` bytes 16 at a time, over up to 15 bytes past the end of
// both: a call of the library's copy costs more than a short stretch.
void CopyWithSlack(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count > 256) {
    __builtin_memcpy(to, from, count);
    return;
  }
  for (uint32_t i = 0; i < count; i += 16) {
    uint8_t chunk[16];
    __builtin_memcpy(chunk, from + i, sizeof chunk);
    __builtin_memcpy(to + i, chunk, sizeof chunk);
    // Kept a loop of 16-byte steps: the compiler would make it one block
    // copy (rep movs), whose start-up costs more than these few steps.
    __asm__("" ::: "memory");
  }
}

// Put for bytes with kSlack readable bytes after them.
void PutWithSlack(CopyState& s, const uint8_t* bytes, uint32_t count) {
  if (!Copies(s)) {
    s.written += count;
  } else if (kBlock - s.out_len < count || (kSystemCopy && s.pending_count != 0)) {
    Put(s, bytes, count);
  } else {
    CopyWithSlack(WriteBuffer + s.out_len, bytes, count);
    s.out_len += count;
    s.written += count;
  }
}

// A field's new text as the copy writes it, markers included, with slack.
struct FramedText {
  uint8_t bytes[kFieldMax + 16];
  uint32_t length;
};

void Frame(FramedText& framed, const ShortString& text, uint8_t marker, bool no_marks) {
  const uint32_t skip = no_marks ? 0 : 1;
  const uint32_t length = static_cast<uint32_t>(text.Length());
  framed.bytes[0] = marker;
  __builtin_memcpy(framed.bytes + skip, text.Bytes(), length);
  framed.bytes[skip + length] = marker;
  framed.length = length + 2 * skip;
}

// The stops of a block (either marker, Ctrl-Z) in rising order. With SSE2
// the block is looked at 64 bytes at a time, each such stretch once: its
// stops as a mask of bits, which gives every stop in it, and the byte at a
// stop tells which it is. Elsewhere FindStop looks for each.
class StopFinder {
 public:
  StopFinder(const uint8_t* from, const uint8_t* end, uint8_t date_char, uint8_t time_char)
      : end_(end), date_char_(date_char), time_char_(time_char) {
#if QUILLO_VECTOR_SCAN
    base_ = from;
    date_ = Splat(date_char);
    time_ = Splat(time_char);
    ctrl_z_ = Splat(kCtrlZ);
    if (end_ - base_ >= kStretch) bits_ = StopBits(base_);
#else
    (void)from;
#endif
  }

  // The first stop at or after `from`; end when there is none.
  const uint8_t* Next(const uint8_t* from) {
#if QUILLO_VECTOR_SCAN
    for (;;) {
      if (end_ - base_ < kStretch) break;
      const long at = from > base_ ? from - base_ : 0;
      if (at < kStretch) {
        const uint64_t left = bits_ & (~uint64_t{0} << at);
        if (left != 0) return base_ + __builtin_ctzll(left);
      }
      base_ += kStretch;
      if (end_ - base_ >= kStretch) bits_ = StopBits(base_);
    }
#endif
    return FindStop(from, end_, date_char_, time_char_);
  }

  // The first byte `c` at or after `from`, looked for among the stops; end
  // when there is none.
  const uint8_t* NextOf(const uint8_t* from, uint8_t c) {
    for (;;) {
      const uint8_t* stop = Next(from);
      if (stop == end_ || *stop == c) return stop;
      from = stop + 1;
    }
  }

 private:
#if QUILLO_VECTOR_SCAN
  static constexpr long kStretch = 64;
  uint64_t StopBits(const uint8_t* p) const {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const Vector v = LoadVector(p + kVectorSize * i);
      const int marks = MatchMask(reinterpret_cast<Vector>((v == date_) | (v == time_) | (v == ctrl_z_)));
      bits |= static_cast<uint64_t>(static_cast<uint16_t>(marks)) << (kVectorSize * i);
    }
    return bits;
  }
  const uint8_t* base_;
  uint64_t bits_ = 0;
  Vector date_, time_, ctrl_z_;
#endif
  const uint8_t* end_;
  uint8_t date_char_;
  uint8_t time_char_;
};

// Whether `count` bytes at a and b are equal, a word at a time.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t count) {
  uint32_t i = 0;
  for (; i + kWordSize <= count; i += kWordSize) {
    if (LoadWord(a + i) != LoadWord(b + i)) return false;
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void FieldsInBlock(CopyState& s, const StampMarks& marks) {
  const uint8_t* p = ReadBuffer + s.in_pos;
  const uint8_t* const end = ReadBuffer + s.in_len;
  const uint32_t skip = marks.no_marks ? 0 : 1;
  StopFinder stops(p, end, marks.date_char, marks.time_char);
  FramedText framed[2];
  if (Copies(s)) {
    if (s.date_read) Frame(framed[0], s.date_text, marks.date_char, marks.no_marks);
    if (s.time_read) Frame(framed[1], s.time_text, marks.time_char, marks.no_marks);
  }
  for (;;) {
    const uint8_t* const stop = stops.Next(p);
    if (stop == end && PendsBlock(s, p, stop)) return;
    PutWithSlack(s, p, static_cast<uint32_t>(stop - p));
    p = stop;
    if (stop == end || *stop == kCtrlZ) break;
    const uint8_t c = *stop;
    const bool date = c == marks.date_char;
    if (!(date ? s.date_read : s.time_read)) break;
    const ShortString& text = date ? s.date_text : s.time_text;
    const uint32_t length = static_cast<uint32_t>(text.Length());
    const uint8_t* close;
    if (Copies(s)) {
      close = stops.NextOf(stop + 1, c);
      if (close == end) break;
      PutWithSlack(s, framed[date ? 0 : 1].bytes, framed[date ? 0 : 1].length);
    } else {
      // In place only a field of the new text's length is of use here.
      const uint32_t field_length = marks.no_marks ? length : length + 2;
      if (field_length < 2 || static_cast<uint32_t>(end - stop) < field_length) break;
      close = stops.NextOf(stop + 1, c);
      if (close != stop + field_length - 1) break;
      s.written += field_length;
      if (marks.no_marks || !SameBytes(stop + 1, text.Bytes(), length)) {
        const uint64_t field_start = s.in_offset + static_cast<uint64_t>(stop - ReadBuffer);
        KeepPlace(s, field_start + skip, date ? 0 : 1, field_start);
      }
    }
    p = close + 1;
  }
  s.in_pos = static_cast<uint32_t>(p - ReadBuffer);
}

// The one loop of all three modes, so that patching in place and copying
// cannot disagree about the new text. Checking stops at the first field
// that changes its length.
void StampText(CopyState& s, const StampMarks& marks) {
  for (;;) {
    if (!s.same_length) return;
    if (s.in_pos == s.in_len && !Fill(s)) break;
    if constexpr (kFieldLoop) FieldsInBlock(s, marks);
    const uint8_t* start = ReadBuffer + s.in_pos;
    const uint8_t* end = ReadBuffer + s.in_len;
    const uint8_t* stop = FindStop(start, end, marks.date_char, marks.time_char);
    if (stop == end && PendsBlock(s, start, stop)) continue;
    Put(s, start, static_cast<uint32_t>(stop - start));
    s.in_pos = static_cast<uint32_t>(stop - ReadBuffer);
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
    PutReplacement(s, marks, c, field_start);
  }
  Flush(s);
}

void StartState(CopyState& s, const StampStreams& streams, Mode mode) {
  s.streams = &streams;
  s.mode = mode;
  s.in_offset = 0;
  s.in_pos = 0;
  s.in_len = 0;
  s.out_len = 0;
  s.written = 0;
  if (kSystemCopy) s.pending_count = 0;
  s.date_read = false;
  s.time_read = false;
  s.old_field_length = 0;
  s.old_field_bytes = s.old_field;
  s.same_length = true;
  s.changes = false;
  s.places = 0;
  s.places_full = false;
  s.spilled = 0;
  s.spill_failed = false;
  s.resume_at = 0;
  s.sauce_changes = false;
  s.sauce_at = 0;
}

}  // namespace

uint32_t StampPlaceRoom = kStampPlaceBytes;
uint32_t StampSystemCopyMin = kStampSystemCopyMin;

namespace {

// One state for every run: it holds a few hundred bytes, too many for the
// DOS program's small stack.
CopyState State;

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
  StartState(State, streams, Mode::kCopy);
  CheckIo(streams.seek(streams.context, 0), kPlaceStampRestart);
  StampText(State, marks);
}

bool StampKeepsLength(const StampStreams& streams, const StampMarks& marks, bool& changes) {
  if (!kInPlace) return false;  // a build that only copies
  StartState(State, streams, Mode::kCheck);
  State.kept_bytes = 0;
  State.last_kept = kBeforeTheFile;
  State.recent[0] = 0;
  State.recent[1] = 0;
  State.run_period = 0;
  State.run_length = 0;
  StampText(State, marks);
  CloseRun(State);
  changes = State.changes;
  return State.same_length;
}

void PatchStampedText(const StampStreams& streams, const StampMarks& marks) {
  // The places, texts and SAUCE size that the check before found stay.
  CopyState& s = State;
  s.streams = &streams;
  s.mode = Mode::kPatch;
  WriteKeptPlaces(s);
  if (s.places_full) {
    CheckIo(streams.seek(streams.context, s.resume_at), kPlaceStampRestart);
    s.in_offset = s.resume_at;
    s.in_pos = 0;
    s.in_len = 0;
    s.written = s.resume_at;  // in place the new text keeps every offset
    StampText(s, marks);
    WritePlaces(s);
  }
  if (s.sauce_changes) {
    CheckIo(streams.write_at(streams.context, s.sauce_at, s.sauce_size, 4), kPlaceStampWrite);
  }
}
