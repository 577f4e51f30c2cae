// DrawBox: a framed box in the say attribute, with an optional 3-D look
// and shadow, and a title centred on its top edge.
#include "toolkit/box.h"

#include "toolkit/screen.h"
#include "toolkit/screen_cells.h"

namespace {

// Code page 437 frame characters.
struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr FrameChars kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

constexpr uint8_t kFrameMask = 0x0F;
constexpr uint8_t kBlank = ' ';
// Dark grey on black: the cells under a shadow keep their characters.
constexpr uint8_t kShadowAttr = 0x08;

void DrawShadow(int x1, int y1, int x2, int y2) {
  for (int row = y1 + 1; row <= y2 + 1; ++row) toolkit::PutAttribute(x2 + 1, row, kShadowAttr);
  for (int column = x1 + 1; column <= x2; ++column) toolkit::PutAttribute(column, y2 + 1, kShadowAttr);
}

}  // namespace

void DrawBox(int x1, int y1, int x2, int y2, uint8_t style, const ShortString& title) {
  if (x2 <= x1 || y2 <= y1) return;
  const FrameChars& frame = (style & kFrameMask) == kBoxDouble ? kDoubleFrame : kSingleFrame;
  const uint8_t say = toolkit::SayAttr;
  uint8_t light = say;
  uint8_t dark = say;
  if ((style & kBoxShaded) != 0) {
    // Lit from the top left: that half of the frame in the bright form
    // of the background, the other half black on it.
    const auto background = static_cast<uint8_t>(say & 0xF0);
    light = static_cast<uint8_t>(background | (((say >> 4) & 0x07) + 8));
    dark = background;
  }

  for (int row = y1 + 1; row < y2; ++row) {
    toolkit::PutCell(x1, row, frame.vertical, light);
    for (int column = x1 + 1; column < x2; ++column) toolkit::PutCell(column, row, kBlank, say);
    toolkit::PutCell(x2, row, frame.vertical, dark);
  }
  for (int column = x1 + 1; column < x2; ++column) {
    toolkit::PutCell(column, y1, frame.horizontal, light);
    toolkit::PutCell(column, y2, frame.horizontal, dark);
  }
  toolkit::PutCell(x1, y1, frame.top_left, light);
  toolkit::PutCell(x1, y2, frame.bottom_left, light);
  toolkit::PutCell(x2, y1, frame.top_right, dark);
  toolkit::PutCell(x2, y2, frame.bottom_right, dark);

  if ((style & kBoxShadow) != 0) DrawShadow(x1, y1, x2, y2);

  if (!title.Empty()) {
    // Cut to the top edge between the corners, so that the frame stays
    // closed.
    ShortString shown = title;
    shown.CutTo(x2 - x1 - 1);
    const int start = x1 + 1 + (x2 - x1 - shown.Length()) / 2;
    for (int i = 0; i < shown.Length(); ++i) toolkit::PutCell(start + i, y1, shown[i], say);
  }
  RefreshScreen();
}
