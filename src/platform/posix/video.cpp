// The host's side of the text screen: the last cells the toolkit showed,
// mirrored live on a terminal, and the transcript for standard output.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/common/screen_render.h"
#include "platform/common/text_conversion.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

constexpr char kCannotWrite[] = "quillo: cannot write to standard output: ";
constexpr char kNeedsScreen[] = "quillo: the calendar needs a screen terminal: ";
constexpr char kColoursOff[] = "\x1b[0m";

struct Screen : PcScreen {
  // What the terminal shows, made when the screen is first drawn: a run
  // that never draws never touches its pages.
  std::unique_ptr<TerminalPicture> shown;
  TerminalPicture& picture() {
    if (!shown) shown.reset(new TerminalPicture);
    return *shown;
  }
  // The next frame clears the terminal and draws everything.
  void ForgetPicture() {
    if (shown) shown->valid = false;
  }
  // The terminal is too small and shows the notice, for this size.
  bool notice_shown = false;
  int notice_columns = 0, notice_rows = 0;
};

Screen& TheScreen() {
  static Screen* screen = new Screen;
  return *screen;
}

bool Monochrome() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

bool FullSize(int columns, int rows) { return columns >= host::kScreenColumns && rows >= host::kScreenRows; }

void ShowNotice(Screen& s, int columns, int rows) {
  if (s.notice_shown && s.notice_columns == columns && s.notice_rows == rows) return;
  WriteToTerminal(RenderNotice(columns, rows));
  s.notice_shown = true;
  s.notice_columns = columns;
  s.notice_rows = rows;
  s.ForgetPicture();
  // Should the program end now, the notice goes with it.
  NoteTerminalDrawn(kClearTerminal);
}

// Gives 0, or the error of the write that failed. A reader that has gone
// gives EPIPE here instead of ending the program, so that the rest of its
// end (the shell's block, the error line) still happens: SIGPIPE stays
// ignored for that rest, since the transcript is the last output but for
// those, and nothing is started after it that could inherit the ignore.
int WriteAllToStdout(const std::string& text) {
  IgnoreBrokenPipe();
  return posix_files::WriteWhole(STDOUT_FILENO, text.data(), text.size()) ? 0 : errno;
}

}  // namespace

void IgnoreBrokenPipe() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

namespace host {

uint8_t VideoMode() { return Monochrome() ? 7 : 3; }

void ShowScreen(const Cell* cells, int cursor_column, int cursor_row, bool cursor_visible) {
  Screen& s = TheScreen();
  s.Keep(cells, cursor_column, cursor_row, cursor_visible);
  if (!HasDrawTerminal()) return;
  if (TakeRedrawWanted()) {
    s.ForgetPicture();
    s.notice_shown = false;
  }
  int columns, rows;
  TerminalSize(columns, rows);
  if (!FullSize(columns, rows)) {
    ShowNotice(s, columns, rows);
    return;
  }
  s.notice_shown = false;
  TerminalPicture& picture = s.picture();
  std::string frame = RenderFrame(picture, s.cells, cursor_column, cursor_row, cursor_visible, s.code_page,
                                  Monochrome(), columns, rows, TerminalAppend()) +
                      TerminalTextEnd();
  if (frame.empty()) return;
  // Every frame sets its own colours; between frames the terminal keeps
  // its own, so that whatever the shell writes during a stop no program
  // can see (`kill -STOP`, or a start in the background) is in the
  // shell's colours.
  frame += kColoursOff;
  WriteToTerminal(frame);
  NoteTerminalDrawn(CursorTo(picture.cursor_column, picture.cursor_row), CursorBelowPicture(picture));
}

void RowScrolledOff(const Cell* row) { TheScreen().ScrolledOff(row); }

void SetCodePage(uint16_t code_page) { TheScreen().UseCodePage(code_page); }

void ShowScreenLive() {
  // Started in the background (`quillo CALENDAR &`), the screen waits for
  // the shell to bring the job to the foreground instead of drawing its
  // box over the shell's own lines first.
  WaitForForeground();
  if (HasDrawTerminal()) return;
  // A person at a terminal that cannot show the screen could not see what
  // the keys pick: the run ends, saying why, instead of waiting blind.
  if (StdinIsTerminal() && !TerminalTypeProblem().empty()) {
    ExitWithErrorLine(kExitCommandError, Short(kNeedsScreen + TerminalTypeProblem()));
  }
  DrawForPerson();
  if (!HasDrawTerminal()) return;
  Screen& s = TheScreen();
  s.ForgetPicture();
  ShowScreen(s.cells, s.cursor_column, s.cursor_row, s.cursor_visible);
}

// A pause waits only where the screen is drawn on standard output, as a
// pager pauses only on a terminal: help to a pipe or a file, from cron or
// over ssh is the whole text, whatever standard input is.
bool CanPause() { return DrawsOnStdout() || PausesForced(); }

}  // namespace host

void RedrawIfNeeded() {
  if (!TakeRedrawWanted() || !HasDrawTerminal()) return;
  Screen& s = TheScreen();
  s.ForgetPicture();
  s.notice_shown = false;
  host::ShowScreen(s.cells, s.cursor_column, s.cursor_row, s.cursor_visible);
}

bool ScreenHidden() { return HasDrawTerminal() && TheScreen().notice_shown; }

uint16_t ActiveCodePage() { return TheScreen().code_page; }

namespace {
bool pauses_forced = false;
}  // namespace

void ForcePauses(bool on) { pauses_forced = on; }
bool PausesForced() { return pauses_forced; }

bool FinishScreen() {
  if (DrawsOnStdout()) {
    // On a terminal the text stays; the terminal restore puts the cursor
    // where the screen's cursor stands and resets the modes.
    int columns, rows;
    TerminalSize(columns, rows);
    if (FullSize(columns, rows) && !TheScreen().notice_shown) return true;
    // Too small now for the picture: the terminal is cleared and gets
    // the text instead.
    NoteTerminalDrawn(kClearTerminal);
    RestoreTerminal();
  }
  std::string text;
  for (const std::string& row : ScreenTranscript()) text += row + "\n";
  // Text for a pipe or a file is UTF-8; a terminal (a small one, or one
  // whose type cannot show the screen) gets it in its own character set.
  if (StdoutIsTerminal()) text = Utf8ForTerminal(text);
  const int failure = WriteAllToStdout(text);
  if (failure == 0 || failure == EPIPE) return true;
  // Said below the finished screen, in the terminal's own colours.
  RestoreTerminal();
  WriteErrorLine(std::string(kCannotWrite) + std::strerror(failure));
  return false;
}

std::vector<std::string> ScreenTranscript() {
  return TheScreen().Transcript();
}

void ResetScreen() {
  Screen& s = TheScreen();
  static_cast<PcScreen&>(s) = PcScreen();
}
