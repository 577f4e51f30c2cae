// The copy loop of screen file stamping: the old text read in blocks, its
// date and time fields refreshed, the new text written in blocks. It talks
// to its files only through StampStreams, so that it runs as well against
// the host's files as against a fake file layer.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// Where the old text comes from and the new one goes. Each operation gives
// a DOS error code (0 = success); `got` 0 means the end of the old file.
struct StampStreams {
  void* context;
  int (*read)(void* context, uint8_t* buffer, uint16_t count, uint16_t& got);
  int (*write)(void* context, const uint8_t* buffer, uint16_t count);
  // Starts reading the old file again from its first byte.
  int (*restart)(void* context);
};

// The markers and the replacement texts, asked for afresh for every field.
struct StampMarks {
  uint8_t date_char;
  uint8_t time_char;
  bool no_marks;  // write the replacement alone, without its markers
  ShortString (*date_text)();
  ShortString (*time_text)();
};

// Places of the copy's run-time errors.
constexpr uint16_t kPlaceStampRead = 0x0540;
constexpr uint16_t kPlaceStampWrite = 0x0550;
constexpr uint16_t kPlaceStampRestart = 0x0560;

// Copies the old text to the new file with its fields refreshed. The text
// ends at the end of the file or at the first Ctrl-Z outside a field; a
// Ctrl-Z that opens a SAUCE tail keeps the tail, with its file size set to
// the new text's length. A field still open at the end of the file is
// copied unchanged. A failing read or write ends the program with the
// run-time error of its DOS error code.
void CopyStampedText(const StampStreams& streams, const StampMarks& marks);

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
