#include "settings/config.h"

#include "datelib/country.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "text/text_helpers.h"
#include "toolkit/colours.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen.h"

namespace {

// The reader's and SHOWCFG's texts, as the program shows them.
constexpr char kConfigName[] = "QUILLO.CFG";
constexpr char kNotFound[] = "QUILLO.CFG not found! Using defaults...";
constexpr char kNotFoundLog[] = "QUILLO.CFG not found! Used defaults";
constexpr char kReading[] = "Reading Config: ";
constexpr char kReadingEnd[] = "....";
constexpr char kProgressSquare[] = "\xFE\b";
constexpr char kProgressErase[] = " \b";

constexpr char kKeyNoDisplay[] = "NODISPLAY";
constexpr char kKeyDateChar[] = "DATECHAR";
constexpr char kKeyTimeChar[] = "TIMECHAR";
constexpr char kKeyCountry[] = "COUNTRY";

constexpr char kShowTitle[] = "Current Configuration Settings:";
constexpr char kShowLocation[] = "Location: ";
constexpr char kShowDisplay[] = "Screen Display is set ";
constexpr char kShowDateChar[] = "DateChar is ";
constexpr char kShowTimeChar[] = "TimeChar is ";
constexpr char kShowCode[] = "  <Chr# ";
constexpr char kShowCountry[] = "Country Setting: ";



constexpr uint8_t kDefaultDateChar = '~';
constexpr uint8_t kDefaultTimeChar = '`';

// Only this much of a line is read; the rest of a longer line is skipped.
constexpr int kLineWidth = 80;
constexpr uint8_t kCtrlZ = 26;

// The configuration file read a chunk at a time through a small buffer:
// the core has no heap, and the file may be of any size.
struct ConfigReader {
  host::FileHandle handle;
  uint8_t buffer[128];
  uint16_t count;
  uint16_t next;
  bool physical_end;
  bool after_cr;  // a line feed right after a carriage return is skipped
};

// The next byte without taking it; false at the end of the file.
bool PeekByte(ConfigReader& reader, uint8_t& c) {
  if (reader.next >= reader.count) {
    if (reader.physical_end) return false;
    uint32_t got = 0;
    CheckIo(host::Read(reader.handle, reader.buffer, sizeof reader.buffer, got), kPlaceConfigRead);
    reader.count = static_cast<uint16_t>(got);
    reader.next = 0;
    if (got == 0) {
      reader.physical_end = true;
      return false;
    }
  }
  c = reader.buffer[reader.next];
  return true;
}

// Reads the next line, keeping its first 80 characters. A line ends at CR
// (with an LF right after it), at a lone LF, at Ctrl-Z or at the end of the
// file; false when no line is left (Ctrl-Z ends the file).
bool ReadConfigLine(ConfigReader& reader, ShortString& line) {
  uint8_t c = 0;
  if (reader.after_cr) {
    reader.after_cr = false;
    if (PeekByte(reader, c) && c == '\n') ++reader.next;
  }
  if (!PeekByte(reader, c) || c == kCtrlZ) return false;
  line = ShortString();
  while (PeekByte(reader, c) && c != kCtrlZ) {
    ++reader.next;
    if (c == '\r') {
      reader.after_cr = true;
      return true;
    }
    if (c == '\n') return true;
    if (line.Length() < kLineWidth) line += static_cast<char>(c);
  }
  return true;
}

// The four key tests of one line, in their order; keys may stand anywhere
// in the line and in any case, values keep the case they were written in.
void ApplyConfigLine(const ShortString& line) {
  if (line.Char(1) == ';') return;
  const ShortString upper = UpCaseText(line);
  if (upper.Pos(kKeyNoDisplay) != 0) Settings.DisplayOn = false;
  // A marker is the line's last character once trailing spaces are gone;
  // the line holds the key, so there always is one.
  if (upper.Pos(kKeyDateChar) != 0) Settings.DateChar = TrimTrailingSpaces(line).Last();
  if (upper.Pos(kKeyTimeChar) != 0) Settings.TimeChar = TrimTrailingSpaces(line).Last();
  if (upper.Pos(kKeyCountry) != 0) {
    const uint8_t first = TrimTrailingSpaces(TextAfter("=", line)).Char(1);
    Settings.Country = first >= '0' && first <= '9' ? static_cast<uint8_t>(first - '0') : 0;
    SetCountry(Settings.Country);
  }
}

ShortString MarkerLine(const char* label, uint8_t marker) {
  return ShortString(label) + static_cast<char>(marker) + kShowCode + LongToText(marker) + ">";
}

}  // namespace

ShortString LocationFile(const char* name) {
  const ShortString file(name);
  if (Settings.Location.Length() + file.Length() > ShortString::kCapacity) RunTimeError(kPathNotFound, kPlaceConfigName);
  return Settings.Location + file;
}

void FindLocation() { Settings.Location = host::ProgramDirectory(); }

void SetDefaultMarkers() {
  Settings.DateChar = kDefaultDateChar;
  Settings.TimeChar = kDefaultTimeChar;
}

void ReadConfig() {
  const ShortString name = LocationFile(kConfigName);
  // Opened straight away, as nearly every run finds it; only a file that
  // cannot be opened is looked for, to tell one that is not there from
  // one that fails.
  ConfigReader reader{};
  const int opened = host::OpenRead(name, reader.handle);
  if (opened != 0 && !FileExists(name)) {
    CurrentAttr = kErrorColour;
    WriteLine(kNotFound);
    LogError(kNotFoundLog);
    CurrentAttr = kNormalColour;
    return;
  }
  CheckIo(opened, kPlaceConfigOpen);
  const int first_row = CursorRow();
  WriteText(ShortString(kReading) + Settings.Location + kConfigName + kReadingEnd);
  ShortString line;
  while (ReadConfigLine(reader, line)) {
    WriteText(kProgressSquare);
    ApplyConfigLine(line);
    WriteText(kProgressErase);
  }
  CheckIo(host::Close(reader.handle), kPlaceConfigClose);
  // The "Reading Config" line disappears; output goes on at its start. A
  // long location wraps it (and the progress square) onto the rows below:
  // each of them is cleared too. At start-up it stands below the banner,
  // far from the bottom, so it never scrolls the screen.
  for (int row = CursorRow(); row >= first_row; --row) {
    GotoCell(1, row);
    ClearToLineEnd();
  }
}

void ShowConfig() {
  WriteLine();
  WriteLine(kShowTitle);
  WriteLine();
  WriteLine(ShortString(kShowLocation) + Settings.Location);
  WriteLine(ShortString(kShowDisplay) + (Settings.DisplayOn ? "ON" : "OFF"));
  WriteLine(MarkerLine(kShowDateChar, Settings.DateChar));
  WriteLine(MarkerLine(kShowTimeChar, Settings.TimeChar));
  WriteText(kShowCountry);
  // A code without a name leaves the line open; the farewell ends it.
  const uint8_t code = Settings.Country;
  if (code < kCountryCount && kCountryTable[code].Name != nullptr) {
    WriteText(LongToText(code));
    WriteText(" - ");
    WriteLine(kCountryTable[code].Name);
  }
}
