// The host's side of the text screen: the last cells the toolkit showed,
// mirrored live on a terminal, and the transcript for standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix_internal.h"
#include "platform/posix/screen_render.h"
#include "platform/video.h"

namespace {

// Keeps one copy of the text screen for the whole process. ShowScreen stores the new cells and
// cursor there, then sends a frame if there is a terminal to draw on. Rows that scroll off are
// kept as text, and FinishScreen writes them with the last cells when standard output is not a
// terminal.
constexpr uint8_t kStartAttribute = 0x07;

struct Screen {
  host::Cell cells[kScreenCells];
  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_visible = true;
  uint16_t code_page = 437;
  std::vector<std::string> scrolled;
  TerminalPicture picture;
};

// Made on first use and never deleted, so code that runs during exit can still reach it.
Screen& TheScreen() {
  static Screen* screen = [] {
    Screen* s = new Screen;
    for (host::Cell& cell : s->cells) cell = host::Cell{' ', kStartAttribute};
    return s;
  }();
  return *screen;
}

// An empty NO_COLOR does not count: NO_COLOR=1 makes VideoMode give 7, NO_COLOR= leaves it at 3.
bool Monochrome() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

void WriteAllToStdout(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A pipe may take only part: if 4096 of 10000 bytes go, the next pass sends the other 5904.
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

namespace host {

uint8_t VideoMode() { return Monochrome() ? 7 : 3; }

void ShowScreen(const Cell* cells, int cursor_column, int cursor_row, bool cursor_visible) {
  Screen& s = TheScreen();
  // RedrawIfResumed passes the stored cells themselves, and memcpy must not get overlapping
  // ranges.
  if (cells != s.cells) std::memcpy(s.cells, cells, sizeof s.cells);
  s.cursor_column = cursor_column;
  s.cursor_row = cursor_row;
  s.cursor_visible = cursor_visible;
  // The state is stored before this return because the transcript needs it without a terminal too.
  if (!HasDrawTerminal()) return;
  int columns, rows;
  TerminalSize(columns, rows);
  const std::string frame = RenderFrame(s.picture, s.cells, cursor_column, cursor_row, cursor_visible,
                                        s.code_page, Monochrome(), columns, rows);
  if (frame.empty()) return;
  WriteToTerminal(frame);
  NoteTerminalDrawn(CursorTo(s.picture.cursor_column, s.picture.cursor_row));
}

// Converted at once, so a later SetCodePage leaves the rows already kept as they were.
void RowScrolledOff(const Cell* row) { TheScreen().scrolled.push_back(RowText(row, TheScreen().code_page)); }

// Every value but 866 becomes 437, so 850 gives 437.
void SetCodePage(uint16_t code_page) { TheScreen().code_page = code_page == 866 ? 866 : 437; }

}  // namespace host

void RedrawIfResumed() {
  if (!TakeResumed()) return;
  Screen& s = TheScreen();
  // While the program was stopped, the shell may have written over what this picture describes.
  s.picture.valid = false;
  host::ShowScreen(s.cells, s.cursor_column, s.cursor_row, s.cursor_visible);
}

uint16_t ActiveCodePage() { return TheScreen().code_page; }

void FinishScreen() {
  // On a terminal the text stays; the terminal restore puts the cursor
  // where the screen's cursor stands and resets the modes.
  if (StdoutIsTerminal()) return;
  std::string text;
  for (const std::string& row : ScreenTranscript()) text += row + "\n";
  WriteAllToStdout(text);
}

std::vector<std::string> ScreenTranscript() {
  const Screen& s = TheScreen();
  return TranscriptRows(s.scrolled, s.cells, s.code_page);
}

void ResetScreen() {
  Screen& s = TheScreen();
  for (host::Cell& cell : s.cells) cell = host::Cell{' ', kStartAttribute};
  s.cursor_column = 1;
  s.cursor_row = 1;
  s.cursor_visible = true;
  s.code_page = 437;
  s.scrolled.clear();
}
