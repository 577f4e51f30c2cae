// The DOS host's screen: the toolkit's cells copied into text video memory
// (B800h, or B000h in the monochrome mode 7) and the cursor through the
// BIOS video service (INT 10h).
#include "platform/video.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_host.h"

namespace {

constexpr uint16_t kColourMemory = 0xB800;
constexpr uint16_t kMonoMemory = 0xB000;
constexpr uint8_t kMonoMode = 7;
// Start line 20h: the BIOS shows no cursor.
constexpr uint16_t kHiddenCursor = 0x2000;
constexpr uint16_t kCursorShapeWord = 0x0060;

struct ScreenState {
  bool started;
  bool hidden;
  uint16_t start_shape;
  uint8_t column;
  uint8_t row;
};
ScreenState screen;

void StartOnce() {
  if (screen.started) return;
  screen.started = true;
  screen.start_shape = dos::FarWord(dos::kBiosData, kCursorShapeWord);
  if (screen.start_shape == kHiddenCursor) screen.start_shape = 0x0607;
}

void SetShape(uint16_t shape) {
  dos::Regs r;
  r.ax = 0x0100;
  r.cx = shape;
  dos::Interrupt<0x10>(r);
}

void PlaceCursor(uint8_t column, uint8_t row) {
  dos::Regs r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = static_cast<uint16_t>(((row - 1) << 8) | (column - 1));
  dos::Interrupt<0x10>(r);
}

// The cells go out in one string move with ES on video memory; ES is the
// compiler's again before the statement ends.
void CopyToVideo(uint16_t segment, const host::Cell* cells) {
  uint32_t words = host::kScreenColumns * host::kScreenRows;
  uint32_t source = dos::Offset(cells);
  uint32_t target = 0;
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tcld\n\trep movsw\n\tpopw %%es"
               : "+c"(words), "+S"(source), "+D"(target)
               : "r"(segment)
               : "memory");
}

}  // namespace

namespace dos {

void FinishScreen() {
  if (!screen.started) return;
  if (screen.hidden) SetShape(screen.start_shape);
}

}  // namespace dos

namespace host {

uint8_t VideoMode() {
  dos::Regs r;
  r.ax = 0x0F00;
  dos::Interrupt<0x10>(r);
  return static_cast<uint8_t>(r.ax & 0x7F);
}

void ShowScreen(const Cell* cells, int cursor_column, int cursor_row, bool cursor_visible) {
  static_assert(sizeof(Cell) == 2, "a cell is a character byte and an attribute byte, as in video memory");
  StartOnce();
  dos::HidePointerForDrawing();
  CopyToVideo(VideoMode() == kMonoMode ? kMonoMemory : kColourMemory, cells);
  dos::ShowPointerAfterDrawing();
  const uint8_t column = static_cast<uint8_t>(cursor_column < 1 ? 1 : cursor_column > kScreenColumns ? kScreenColumns : cursor_column);
  const uint8_t row = static_cast<uint8_t>(cursor_row < 1 ? 1 : cursor_row > kScreenRows ? kScreenRows : cursor_row);
  if (column != screen.column || row != screen.row) {
    PlaceCursor(column, row);
    screen.column = column;
    screen.row = row;
  }
  if (cursor_visible == screen.hidden) {
    SetShape(cursor_visible ? screen.start_shape : kHiddenCursor);
    screen.hidden = !cursor_visible;
  }
}

// Video memory keeps only the screen; what scrolled off is gone, as on DOS.
void RowScrolledOff(const Cell*) {}

// The character bytes go to the screen as they are: the display's own
// code page shows them.
void SetCodePage(uint16_t) {}

// The PC screen is always seen.
void ShowScreenLive() {}
bool CanPause() { return true; }

}  // namespace host
