// The copy loop of screen file stamping: the old text read in blocks, its
// date and time fields refreshed, the new text written in blocks, or, when
// every field keeps its length, only the changed fields written back in
// place. It talks to its files only through StampStreams, so that it runs
// as well against the host's files as against a fake file layer.
#pragma once

#include <cstdint>

#include "platform/codes.h"
#include "platform/files.h"
#include "text/short_string.h"

// Where the old text comes from and the new one goes. Each operation gives
// a DOS error code (0 = success); `got` 0 means the end of the old file.
struct StampStreams {
  void* context;
  int (*read)(void* context, uint8_t* buffer, uint32_t count, uint32_t& got);
  int (*write)(void* context, const uint8_t* buffer, uint32_t count);
  // Goes on reading the old file from byte `offset`.
  int (*seek)(void* context, uint64_t offset);
  // Overwrites `count` bytes of the old file at `offset` (in place only).
  int (*write_at)(void* context, uint64_t offset, const uint8_t* buffer, uint32_t count);
  // Overwrites many fields of the old file at once (in place only): for
  // each of the `count` places, in rising order, the text
  // `texts[place.Text()]` of `lengths[...]` bytes goes to byte
  // `place.Offset()`.
  int (*write_fields)(void* context, const host::FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                      const uint16_t lengths[2]);
  // Optional (null where the host has none): appends up to `count` bytes
  // of the old file from byte `offset` (up to its end for kToTheEnd) to the
  // new text without passing them through the program's memory, and
  // gives how many it appended. Fewer, or 0, where the system would not
  // copy them; the rest then goes by read and write. The old file's read
  // position stays where it was.
  uint64_t (*copy_old)(void* context, uint64_t offset, uint64_t count);
  // Optional (null where the host has none): in place, a scratch store
  // for the places of the fields that change once StampPlaceRoom is full,
  // so that the file is read once at any size. `spill` appends bytes;
  // `read_spill` reads them back from the first, in order.
  int (*spill)(void* context, const uint8_t* bytes, uint32_t count);
  int (*read_spill)(void* context, uint8_t* buffer, uint32_t count, uint32_t& got);
};
constexpr uint64_t kToTheEnd = ~uint64_t{0};

// Whether this build may patch a file in place at all. The DOS program
// never does (QUILLO_STAMP_IN_PLACE=0 in its flags), and its code then
// holds the copy alone, which its small code segment needs.
#ifndef QUILLO_STAMP_IN_PLACE
#define QUILLO_STAMP_IN_PLACE 1
#endif
constexpr bool kStampInPlace = QUILLO_STAMP_IN_PLACE;

// Whether copying uses copy_old at all. The DOS host has no such copy,
// and its program leaves the code out (QUILLO_STAMP_SYSTEM_COPY=0).
#ifndef QUILLO_STAMP_SYSTEM_COPY
#define QUILLO_STAMP_SYSTEM_COPY 1
#endif
constexpr bool kStampSystemCopy = QUILLO_STAMP_SYSTEM_COPY;

// The shortest stretch of unchanged text (and the shortest block read) that
// copying leaves to copy_old: one system call costs as much as copying a
// few kilobytes through the write block, and a dense screen's stretches
// between fields are a few dozen bytes.
constexpr uint32_t kStampSystemCopyMin = 65536;
// The one copying uses: a test lowers it to take that way with small files.
extern uint32_t StampSystemCopyMin;

// How many bytes the in-place check keeps the places of the fields that
// change in, so that the file is read only once: each place as its
// distance from the one before (and its kind) in as few bytes as that
// takes, 2 bytes for a field every kilobyte, so 3 MiB hold the fields of
// a 1 GiB screen file; a field every 16 bytes takes one. Beyond that they
// go to the host's spill where there is one; else the file is read a
// second time from the first field not kept, once it is known to keep its
// length. A DOS program never patches in place and
// keeps few.
#ifndef QUILLO_STAMP_PLACE_BYTES
#define QUILLO_STAMP_PLACE_BYTES (UINTPTR_MAX > 0xFFFFFFFFu ? 3145728u : 128u)
#endif
constexpr uint32_t kStampPlaceBytes = QUILLO_STAMP_PLACE_BYTES;
// The bytes of those the check may use, at most kStampPlaceBytes: a test
// lowers it to take the way beyond them with a small file.
extern uint32_t StampPlaceRoom;

// The markers and the replacement texts, asked for afresh for every field.
struct StampMarks {
  uint8_t date_char;
  uint8_t time_char;
  bool no_marks;  // write the replacement alone, without its markers
  ShortString (*date_text)();
  ShortString (*time_text)();
};

// Copies the old text to the new file with its fields refreshed. The text
// ends at the end of the file or at the first Ctrl-Z outside a field; from
// that Ctrl-Z on, the file is copied unchanged, except that a SAUCE tail
// gets the new text's length as its file size. A field still open at the
// end of the file is copied unchanged. A failing read or write ends the
// program with the run-time error of its DOS error code.
void CopyStampedText(const StampStreams& streams, const StampMarks& marks);

// Reads the old text once, writing nothing: true when every field's new
// text has exactly the length of its old one, so that the new text is the
// old one with some bytes changed in place; `changes` then tells whether
// any byte differs at all. It keeps the places of the fields that change
// (as many as StampPlaceRoom holds).
bool StampKeepsLength(const StampStreams& streams, const StampMarks& marks, bool& changes);

// Writes the fields that change back in place (write_fields, and write_at
// for a SAUCE tail's file size), with the date and time texts that
// StampKeepsLength used: the places it kept, then, where there were more,
// those found by reading the old text again from the first one not kept.
// For a text of which it said true, the file then holds what
// CopyStampedText would have written.
void PatchStampedText(const StampStreams& streams, const StampMarks& marks);

// The longest SAUCE tail: Ctrl-Z, "COMNT" with 255 comment lines of 64
// bytes, and the 128-byte record.
constexpr uint16_t kSauceRecordSize = 128;
constexpr uint16_t kSauceTailMax = 1 + 5 + 255 * 64 + kSauceRecordSize;
// The start of a tail that tells whether a comment block is there.
constexpr uint16_t kSauceHeadSize = 6;

// True when the `length` bytes from a Ctrl-Z to the end of the file, of
// which `head` holds the first six and `record` the last 128, are a
// Ctrl-Z, an optional COMNT block and a SAUCE record ending the file.
bool IsSauceTail(const uint8_t* head, const uint8_t* record, uint16_t length);
