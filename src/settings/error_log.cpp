#include "settings/error_log.h"

#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "settings/config.h"
#include "toolkit/fatal_error.h"

namespace {

// The log's texts, as they stand in the file.
constexpr char kLogName[] = "QUILLO.ERR";
constexpr char kHeader[] = "Quillo 1.03 Error Log - Created: ";
constexpr char kRule[] = "-----------------------------------------------------";
static_assert(sizeof(kRule) - 1 == 53, "the header rule is 53 hyphens");
constexpr char kEntryStart[] = ">  ";
constexpr char kDateTimeSeparator[] = " - ";
constexpr char kMessageSeparator[] = " : ";
// The log is a DOS text file.
constexpr char kLineEnd[] = "\r\n";

void WriteLogText(host::FileHandle file, const ShortString& text) {
  CheckIo(host::Write(file, text.Bytes(), static_cast<uint16_t>(text.Length())), kPlaceLogWrite);
}

// One entry line, gathered so that it goes to the file in one write: runs
// that log at the same time then never mix their lines. It holds the whole
// message, which may be longer than one text with the entry's start.
struct EntryLine {
  uint8_t bytes[ShortString::kCapacity * 2];
  uint16_t length;
};

// A control character of the message (a line end in an argument) is
// logged as '?', so that one entry is always one line: nobody can make a
// line of the log start with text of their choosing.
void Append(EntryLine& line, const ShortString& text) {
  for (int i = 0; i < text.Length(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    line.bytes[line.length++] = c < 0x20 || c == 0x7F ? '?' : c;
  }
}

}  // namespace

void LogError(const ShortString& message) {
  const ShortString name = LocationFile(kLogName);
  host::FileHandle file = host::kNoFile;
  bool created = false;
  if (!FileExists(name)) {
    // Created only where no file of the name exists: never through a
    // symbolic link, and never over something the existence test does not
    // count as a file (a directory, a device). Another run may create it
    // between the test and here: this entry then goes to that run's log.
    const int result = host::Create(name, file, true);
    if (result == 0) {
      created = true;
      CheckIo(host::Close(file), kPlaceLogClose);
    } else if (!FileExists(name)) {
      CheckIo(result, kPlaceLogCreate);
    }
  }
  // Every write goes to the end of the file, so that runs logging at the
  // same time never write over each other's lines.
  CheckIo(host::OpenAppend(name, file), kPlaceLogOpen);
  if (created) {
    WriteLogText(file, ShortString(kHeader) + DateToday() + kLineEnd + kRule + kLineEnd);
  }
  EntryLine line{{}, 0};
  Append(line, ShortString(kEntryStart) + DateToday() + kDateTimeSeparator + TimeNow() + kMessageSeparator);
  Append(line, message);
  for (const char c : kLineEnd) {
    if (c != '\0') line.bytes[line.length++] = static_cast<uint8_t>(c);
  }
  CheckIo(host::Write(file, line.bytes, line.length), kPlaceLogWrite);
  CheckIo(host::Close(file), kPlaceLogClose);
}
