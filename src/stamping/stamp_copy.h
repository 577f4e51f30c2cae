// The copy loop of screen file stamping: the old text read in blocks, its
// date and time fields refreshed, the new text written in blocks, or, when
// every field keeps its length, only the changed fields written back in
// place. It talks to its files only through StampStreams, so that it runs
// as well against the host's files as against a fake file layer.
#pragma once

#include <cstdint>

#include "platform/codes.h"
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
};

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
// any byte differs at all.
bool StampKeepsLength(const StampStreams& streams, const StampMarks& marks, bool& changes);

// Reads the old text from its start again and writes the fields that
// change back in place (write_at), with the date and time texts that
// StampKeepsLength used; for a text of which it said true, the file then
// holds what CopyStampedText would have written.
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
