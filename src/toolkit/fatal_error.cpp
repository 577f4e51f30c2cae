// The fatal error report: a boxed message at the top of the screen and the
// error number as exit code; and the run-time error line of a failing file
// operation.
#include "toolkit/fatal_error.h"

#include "platform/process.h"
#include "platform/video.h"
#include "text/text_helpers.h"
#include "toolkit/events.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen.h"

// Ends the program with a report built from two globals, an error number and a context text.
// ReportError fills both and calls FatalError, which looks up the message, draws a box through the
// screen's window and leaves by host::Exit; a caller may also set the globals and call FatalError
// directly. RunTimeError is a separate way out that uses neither the globals nor the screen and
// gives the host one formatted line. CheckIo leads there for a nonzero result.
uint16_t ErrorNumber = 0;
// May hold line feeds, each of which makes the box one row taller. FatalError empties it while
// printing the report.
ShortString ErrorContext;

namespace {

struct ErrorText {
  uint16_t number;
  const char* message;
};

// The messages of the error numbers, by group. Number 7 has none; the
// database, memo-file, list and record-locking numbers belong to features
// this program does not have.
constexpr ErrorText kErrorTexts[] = {
    // DOS function errors.
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {9, "Memory block address invalid"},
    {10, "Environment invalid"},
    {11, "Format invalid"},
    {12, "Invalid file access code"},
    {13, "Data invalid"},
    {14, "Unknown unit"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "Too many open files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "CRC error in data"},
    {24, "Bad drive request structure length"},
    {25, "Disk seek error"},
    {26, "Unknown media type"},
    {27, "Disk sector not found"},
    {28, "Printer out of paper"},
    {29, "Device write fault"},
    {30, "Device read fault"},
    {31, "General failure"},
    {32, "File sharing violation"},
    {33, "File lock violation"},
    {34, "Disk change invalid"},
    {35, "File Control Block unavailable"},
    {36, "File sharing buffer overflow"},
    // Network errors.
    {50, "Unsupported network request"},
    {51, "Remote machine not listening"},
    {52, "Duplicate name on network"},
    {53, "Network name not found"},
    {54, "Network busy"},
    {55, "Device no longer exists on network"},
    {56, "Net-Bios command limit exceeded"},
    {57, "Error in network adapter hardware"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Remote adapter incompatible"},
    // File input and output errors.
    {100, "Disk read error"},
    {101, "Disk write error (probable cause: Disk Full)."},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    // Disk and device (critical) errors.
    {150, "Disk write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "File sharing violation"},
    // Run-time errors.
    {200, "Division by zero error"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay-manager not installed"},
    {209, "Overlay file read error"},
    // Toolkit errors.
    {217, "Insufficient memory"},
    {218, "Invalid pointer specified"},
    {220, "Invalid parameter"},
    // Time errors.
    {239, "Missing colon in time"},
    {240, "Non-numeric character in time"},
    {241, "Invalid time specified"},
    {242, "Negative time specified"},
    {243, "TimeDiff result negative"},
};

constexpr char kUndefinedError[] = "Undefined error";
constexpr char kProgramHalted[] = "Program halted.";
constexpr char kErrorLabel[] = "Error # ";
constexpr char kRuntimeError[] = "Runtime error ";
// The part before the colon is fixed; only the four digits that HexWord appends vary.
constexpr char kRuntimePlace[] = " at 0000:";

constexpr uint8_t kReportAttr = 14;  // yellow on black
constexpr uint8_t kLineFeed = 0x0A;
using host::kScreenColumns;
using host::kScreenRows;

// Takes the four-bit groups from the highest down, so leading zeros stay: 0x000F gives "000F".
ShortString HexWord(uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  ShortString text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0x0F];
  return text;
}

}  // namespace

// Searches from the start, so the table needs no order, and gaps such as 7 fall through to the
// default text.
ShortString ErrorMessage(uint16_t number) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == number) return entry.message;
  }
  return kUndefinedError;
}

void ReportError(uint16_t number, const ShortString& context) {
  ErrorNumber = number;
  ErrorContext = context;
  FatalError();
}

void FatalError() {
  if (ErrorNumber == 0) return;
  const ShortString message = ErrorMessage(ErrorNumber);
  // Copying has to begin before the first write, because WriteLine passes its text on only while
  // copying is on.
  StartMessageCopy();
  WriteLine("\x07");

  // Counts from one, since a context without a line feed still takes a row. Five more rows hold
  // the blank line, the halt line, the error line, the dashes and the empty last row: two context
  // lines give a box of 7.
  int lines = 1;
  for (int i = 0; i < ErrorContext.Length(); ++i) {
    if (ErrorContext[i] == kLineFeed) ++lines;
  }
  // A context of many lines cannot make the box taller than the screen.
  const int box_rows = lines + 5 > kScreenRows ? kScreenRows : lines + 5;
  SetWindow(1, 1, kScreenColumns, box_rows);
  // Set before ClearWindow, which blanks the cells in the current attribute and so colours the
  // whole box.
  CurrentAttr = kReportAttr;
  HideMousePointer();
  ClearWindow();
  ShowMousePointer();

  WriteLine();
  WriteLine(kProgramHalted);
  WriteLine(ShortString(kErrorLabel) + PadLeft(LongToText(ErrorNumber), 3) + " (" + message + ")");
  // Copied first, because the global is emptied before the line is written.
  const ShortString context = ErrorContext;
  ErrorContext = ShortString();
  WriteLine(context);
  // Exactly one row: the cursor wraps onto the box's last, empty row.
  WriteText(ShortString::Repeat('-', kScreenColumns));

  // The full window must come back before GotoCell, which ignores cells outside the window: below
  // a box of 6 rows, row 7 would be refused.
  SetWindow(1, 1, kScreenColumns, kScreenRows);
  GotoCell(1, box_rows + 1 > kScreenRows ? kScreenRows : box_rows + 1);
  // The dashes are still an open line here, as WriteText ends none; closing the copy drops them as
  // a rule.
  EndMessageCopy();
  host::Exit(ErrorNumber);
}

// Code 2 at place 0x1A2B becomes "Runtime error 002 at 0000:1A2B.". The function is declared
// noreturn, so the host call must not come back.
void RunTimeError(int error_code, uint16_t place) {
  const ShortString line = ShortString(kRuntimeError) + PadLeft(LongToText(error_code), 3, '0') + kRuntimePlace +
                           HexWord(place) + ".";
  host::ExitWithErrorLine(error_code, line);
}

void CheckIo(int result, uint16_t place) {
  if (result != 0) RunTimeError(result, place);
}
