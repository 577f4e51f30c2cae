#include "settings/error_log.h"

#include "app/driver.h"
#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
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

constexpr uint16_t kPlaceOpen = 0x0250;
constexpr uint16_t kPlaceCreate = 0x0260;
constexpr uint16_t kPlaceWrite = 0x0270;
constexpr uint16_t kPlaceClose = 0x0280;

void WriteLogText(host::FileHandle file, const ShortString& text) {
  CheckIo(host::Write(file, text.Bytes(), static_cast<uint16_t>(text.Length())), kPlaceWrite);
}

}  // namespace

void LogError(const ShortString& message) {
  const ShortString name = LocationFile(kLogName);
  host::FileHandle file = host::kNoFile;
  if (FileExists(name)) {
    CheckIo(host::OpenAppend(name, file), kPlaceOpen);
  } else {
    // Created only where no file of the name exists: never through a
    // symbolic link, and never over something the existence test does not
    // count as a file (a directory, a device).
    CheckIo(host::Create(name, file, true), kPlaceCreate);
    WriteLogText(file, ShortString(kHeader) + DateToday() + kLineEnd);
    WriteLogText(file, ShortString(kRule) + kLineEnd);
  }
  // Written in pieces so that a long message is not cut to fit one text.
  WriteLogText(file, ShortString(kEntryStart) + DateToday() + kDateTimeSeparator + TimeNow() + kMessageSeparator);
  WriteLogText(file, message);
  WriteLogText(file, kLineEnd);
  CheckIo(host::Close(file), kPlaceClose);
}
