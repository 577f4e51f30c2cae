// The host's side of the text screen: the last cells the toolkit showed,
// drawn into the console window's visible 80 x 25 cells as the program
// runs, or the transcript, in CR LF lines, when standard output is a file
// or a pipe.
#include <atomic>
#include <string>

#include "platform/common/code_page.h"
#include "platform/common/screen_render.h"
#include "platform/video.h"
#include "platform/windows/windows_internal.h"

namespace {


struct Screen : PcScreen {
  // Where the screen is drawn: standard output, or the console itself
  // (CONOUT$) once a person picks with keys; none while redirected.
  HANDLE draw = INVALID_HANDLE_VALUE;
  bool drawn_once = false;
  bool notice_shown = false;
  int notice_columns = 0, notice_rows = 0;
};

// Where the cursor goes when Ctrl-C or Ctrl-Break ends the run, kept at
// every drawing for the handler, which runs on a thread of its own: the
// console drawn on, the window's left column and top row, and how many of
// the picture's rows show anything.
struct Below {
  std::atomic<HANDLE> console{nullptr};
  std::atomic<int> left{0}, top{0}, rows{0};
};
Below g_below;

Screen& TheScreen() {
  static Screen* screen = [] {
    Screen* s = new Screen;
    if (StdoutIsConsole()) s->draw = StdoutHandle();
    return s;
  }();
  return *screen;
}

bool Monochrome() {
  std::string no_color;
  return EnvValue("NO_COLOR", no_color) && !no_color.empty();
}

// Without colour: light backgrounds in reverse, bright text bright.
WORD ShownAttribute(uint8_t attribute, bool monochrome) {
  if (!monochrome) return attribute;  // the console's 16 colours are the PC's
  if ((attribute & 0x70) >= 0x40) return 0x70;
  return (attribute & 0x08) ? 0x0F : 0x07;
}

bool WindowOf(HANDLE console, SMALL_RECT& window) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return false;
  window = info.srWindow;
  return true;
}

void ClearWindow(HANDLE console, const SMALL_RECT& window) {
  const int columns = window.Right - window.Left + 1;
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD done;
    const COORD at = {window.Left, row};
    FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(columns), at, &done);
    FillConsoleOutputAttribute(console, kStartAttribute, static_cast<DWORD>(columns), at, &done);
  }
}

// A window smaller than the screen gets the notice, word-wrapped into it.
void ShowNotice(Screen& s, const SMALL_RECT& window, int columns, int rows) {
  if (s.notice_shown && s.notice_columns == columns && s.notice_rows == rows) return;
  ClearWindow(s.draw, window);
  SHORT row = window.Top;
  for (const std::string& line : NoticeLines(columns, rows)) {
    DWORD done;
    const std::wstring text = Wide(line);
    WriteConsoleOutputCharacterW(s.draw, text.data(), static_cast<DWORD>(text.size()), COORD{window.Left, row++},
                                 &done);
  }
  s.notice_shown = true;
  s.notice_columns = columns;
  s.notice_rows = rows;
}

void Draw(Screen& s) {
  SMALL_RECT window;
  if (s.draw == INVALID_HANDLE_VALUE || !WindowOf(s.draw, window)) return;
  const int columns = window.Right - window.Left + 1;
  const int rows = window.Bottom - window.Top + 1;
  if (columns < host::kScreenColumns || rows < host::kScreenRows) {
    ShowNotice(s, window, columns, rows);
    return;
  }
  if (s.notice_shown) ClearWindow(s.draw, window);
  s.notice_shown = false;
  const bool monochrome = Monochrome();
  CHAR_INFO shown[kScreenCells];
  for (int i = 0; i < kScreenCells; ++i) {
    const uint32_t character = CodePageToUnicode(s.code_page, s.cells[i].character);
    shown[i].Char.UnicodeChar = character > 0xFFFF ? L'?' : static_cast<WCHAR>(character);
    shown[i].Attributes = ShownAttribute(s.cells[i].attribute, monochrome);
  }
  SMALL_RECT area = {window.Left, window.Top, static_cast<SHORT>(window.Left + host::kScreenColumns - 1),
                     static_cast<SHORT>(window.Top + host::kScreenRows - 1)};
  WriteConsoleOutputW(s.draw, shown, COORD{host::kScreenColumns, host::kScreenRows}, COORD{0, 0}, &area);
  g_below.left = window.Left;
  g_below.top = window.Top;
  g_below.rows = LastShownRow(s.cells, host::kScreenRows, host::kScreenColumns);
  g_below.console = s.draw;
  SetConsoleCursorPosition(s.draw, COORD{static_cast<SHORT>(window.Left + s.cursor_column - 1),
                                         static_cast<SHORT>(window.Top + s.cursor_row - 1)});
  CONSOLE_CURSOR_INFO cursor;
  if (GetConsoleCursorInfo(s.draw, &cursor)) {
    cursor.bVisible = s.cursor_visible;
    SetConsoleCursorInfo(s.draw, &cursor);
  }
  s.drawn_once = true;
}

// Gives 0, or the Win32 error of the write that failed.
DWORD WriteAllToStdout(const std::string& text) {
  const HANDLE out = StdoutHandle();
  if (StdoutIsConsole()) {
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ? 0 : GetLastError();
  }
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return 0;  // no standard output at all
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(out, p, static_cast<DWORD>(left), &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_HANDLE_DISK_FULL;
    p += written;
    left -= written;
  }
  return 0;
}

}  // namespace

namespace host {

uint8_t VideoMode() { return Monochrome() ? 7 : 3; }

void ShowScreen(const Cell* cells, int cursor_column, int cursor_row, bool cursor_visible) {
  Screen& s = TheScreen();
  s.Keep(cells, cursor_column, cursor_row, cursor_visible);
  Draw(s);
}

void RowScrolledOff(const Cell* row) { TheScreen().ScrolledOff(row); }

void SetCodePage(uint16_t code_page) { TheScreen().UseCodePage(code_page); }

// A person picks with keys at the console while standard output goes
// elsewhere: the screen is drawn on the console itself.
void ShowScreenLive() {
  Screen& s = TheScreen();
  if (s.draw != INVALID_HANDLE_VALUE || !StdinIsConsole()) return;
  s.draw = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  Draw(s);
}

// A page is held only where it is seen: on the console that is standard
// output, large enough for the picture.
bool CanPause() { return StdoutIsConsole() && !ScreenHidden(); }

}  // namespace host

uint16_t ActiveCodePage() { return TheScreen().code_page; }

void PutCursorBelowScreen() {
  const HANDLE console = g_below.console;
  if (console == nullptr) return;
  const SHORT left = static_cast<SHORT>(g_below.left.load());
  const SHORT top = static_cast<SHORT>(g_below.top.load());
  const int rows = g_below.rows;
  if (rows == 0) {
    SetConsoleCursorPosition(console, COORD{left, top});
    return;
  }
  // From the last row's first column, a new line: below it, scrolling when
  // it is the console's last.
  SetConsoleCursorPosition(console, COORD{left, static_cast<SHORT>(top + rows - 1)});
  DWORD written = 0;
  WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
}

bool ScreenHidden() { return TheScreen().notice_shown; }

bool FinishScreen() {
  Screen& s = TheScreen();
  // On the console the text stays, the cursor where the screen's stands.
  if (StdoutIsConsole() && s.drawn_once && !s.notice_shown) return true;
  // Too small for the picture: the notice goes, the text comes instead.
  SMALL_RECT window;
  if (StdoutIsConsole() && s.notice_shown && WindowOf(StdoutHandle(), window)) {
    ClearWindow(StdoutHandle(), window);
    SetConsoleCursorPosition(StdoutHandle(), COORD{window.Left, window.Top});
  }
  std::string text;
  for (const std::string& row : s.Transcript()) text += row + "\r\n";
  const DWORD failure = WriteAllToStdout(text);
  // A reader that has gone (a closed pipe) is no failure.
  if (failure == 0 || ReaderGone(failure)) return true;
  WriteErrorLine("quillo: cannot write to standard output: " + SystemMessage(failure));
  return false;
}
