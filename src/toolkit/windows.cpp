// The window stack: screen areas saved under boxes and put back when the
// box closes. Fixed pools, so that it needs no heap and stays small in the
// DOS data segment: one whole screen's worth of cells (the calendar box
// with its shadow takes 420) in up to eight areas.
#include "toolkit/windows.h"

#include "platform/codes.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen.h"
#include "toolkit/screen_cells.h"

namespace {

constexpr int kPoolCells = host::kScreenColumns * host::kScreenRows;
constexpr int kMaxWindows = 8;

constexpr char kNoCellMemory[] = "Insufficient Memory  [PushWindow/FillWindow]";
constexpr char kNoRecordMemory[] = "Insufficient Memory [PushWindow]";
constexpr char kEmptyStack[] = "Empty Window Stack [PopWindow]";

struct SavedArea {
  int x1, y1, x2, y2;  // already clipped to the screen
  int first_cell;      // in the pool
};

host::Cell pool[kPoolCells];
SavedArea areas[kMaxWindows];
int area_count = 0;
int cells_used = 0;

int Clip(int value, int limit) { return value < 1 ? 1 : (value > limit ? limit : value); }

}  // namespace

void toolkit::ResetWindowStack() {
  area_count = 0;
  cells_used = 0;
}

void PushWindow(int x1, int y1, int x2, int y2) {
  SavedArea area{Clip(x1, host::kScreenColumns), Clip(y1, host::kScreenRows), Clip(x2, host::kScreenColumns),
                 Clip(y2, host::kScreenRows), cells_used};
  const int width = area.x2 >= area.x1 ? area.x2 - area.x1 + 1 : 0;
  const int height = area.y2 >= area.y1 ? area.y2 - area.y1 + 1 : 0;
  if (area_count == kMaxWindows) {
    ReportError(kInsufficientMemory, kNoRecordMemory);
    return;
  }
  if (width * height > kPoolCells - cells_used) {
    ReportError(kInsufficientMemory, kNoCellMemory);
    return;
  }
  int cell = cells_used;
  for (int row = area.y1; row < area.y1 + height; ++row) {
    for (int column = area.x1; column < area.x1 + width; ++column) pool[cell++] = toolkit::CellAt(column, row);
  }
  cells_used = cell;
  areas[area_count++] = area;
}

void PopWindow() {
  if (area_count == 0) {
    ReportError(kInvalidPointer, kEmptyStack);
    return;
  }
  const SavedArea& area = areas[--area_count];
  int cell = area.first_cell;
  for (int row = area.y1; row <= area.y2; ++row) {
    for (int column = area.x1; column <= area.x2; ++column) toolkit::CellAt(column, row) = pool[cell++];
  }
  cells_used = area.first_cell;
  RefreshScreen();
}
