// Keys, the mouse and its hot spots, and events: everything arrives
// through the host's one input queue. A mouse event counts only while the
// mouse is on and a hot spot takes it; the others are dropped.
#include "toolkit/events.h"

#include "platform/codes.h"
#include "platform/input.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen_cells.h"

namespace {

// The hot spots of every saved mouse state and of the current one, in one
// pool, newest last: the calendar registers 32 (31 days and the box).
constexpr int kHotSpotPool = 64;
constexpr int kMouseStackDepth = 4;

constexpr char kMouseStackFull[] = "Insufficient memory[PushMouse]";
constexpr char kMouseStackEmpty[] = "Empty mouse stack [PopMouse]";

struct HotSpot {
  uint8_t x1, y1, x2, y2;
  int16_t value;
  uint8_t mask;
};

// A mouse state: pointer shown (hot spots armed), and where its hot
// spots begin in the pool.
struct MouseState {
  bool on;
  int first_spot;
};

HotSpot spots[kHotSpotPool];
int spot_count = 0;  // the current state's spots run from first_spot
MouseState mouse = {};
MouseState mouse_stack[kMouseStackDepth];
int mouse_depth = 0;

// The second half of an extended key, for the next ReadKeyCode.
bool scan_pending = false;
uint8_t pending_scan = 0;
// An event KeyWaiting has taken from the host but not yet handed out.
bool lookahead_held = false;
host::InputEvent lookahead = {};

void NextInput(host::InputEvent& event) {
  if (lookahead_held) {
    event = lookahead;
    lookahead_held = false;
  } else {
    host::ReadInput(event);
  }
}

// The value of the newest hot spot that takes the event.
bool HotSpotTakes(const host::InputEvent& event, int16_t& value) {
  if (!mouse.on || event.buttons == 0) return false;
  for (int i = spot_count - 1; i >= mouse.first_spot; --i) {
    const HotSpot& spot = spots[i];
    if (event.column >= spot.x1 && event.column <= spot.x2 && event.row >= spot.y1 && event.row <= spot.y2 &&
        (event.buttons & ~spot.mask) == 0) {
      value = spot.value;
      return true;
    }
  }
  return false;
}

uint8_t Byte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : static_cast<uint8_t>(value)); }

}  // namespace

void toolkit::ResetMouse() {
  mouse = MouseState{};
  spot_count = 0;
  mouse_depth = 0;
  scan_pending = false;
  lookahead_held = false;
}

bool KeyWaiting() {
  if (scan_pending) return true;
  for (;;) {
    if (!lookahead_held) {
      if (!host::InputWaiting()) return false;
      host::ReadInput(lookahead);
      lookahead_held = true;
    }
    if (lookahead.kind == host::InputKind::kKey) return true;
    int16_t value = 0;
    if (HotSpotTakes(lookahead, value)) return false;  // kept for ReadEvent
    lookahead_held = false;
  }
}

uint8_t ReadKeyCode() {
  if (scan_pending) {
    scan_pending = false;
    return pending_scan;
  }
  host::InputEvent event;
  do {
    NextInput(event);
  } while (event.kind != host::InputKind::kKey);
  if (event.character != 0) return event.character;
  scan_pending = true;
  pending_scan = event.scan_code;
  return 0;
}

void ReadEvent(Event& event) {
  event = Event{};
  event.kind = EventKind::kKey;
  if (scan_pending) {
    scan_pending = false;
    event.scan_code = pending_scan;
    event.shift_state = host::ShiftState();
    return;
  }
  for (;;) {
    host::InputEvent input;
    NextInput(input);
    if (input.kind == host::InputKind::kKey) {
      event.scan_code = input.scan_code;
      event.character = input.character;
      break;
    }
    int16_t value = 0;
    if (HotSpotTakes(input, value)) {
      event.kind = EventKind::kMouse;
      event.column = input.column;
      event.row = input.row;
      event.buttons = input.buttons;
      event.hot_spot = value;
      break;
    }
  }
  event.shift_state = host::ShiftState();
}

void AddHotSpot(int x1, int y1, int x2, int y2, int16_t value, uint8_t mask) {
  // A full pool drops the newest spots: the program never registers
  // more than the calendar's 32.
  if (!host::MousePresent() || spot_count == kHotSpotPool) return;
  spots[spot_count++] = HotSpot{Byte(x1), Byte(y1), Byte(x2), Byte(y2), value, mask};
}

void MouseOn() {
  if (!host::MousePresent()) return;
  mouse.on = true;
  host::ShowMouse(true);
}

void MouseOff() {
  if (!host::MousePresent()) return;
  mouse.on = false;
  spot_count = mouse.first_spot;
  host::ShowMouse(false);
}

void HideMousePointer() {
  if (host::MousePresent() && mouse.on) host::ShowMouse(false);
}

void ShowMousePointer() {
  if (host::MousePresent() && mouse.on) host::ShowMouse(true);
}

void PushMouse() {
  if (!host::MousePresent()) return;
  if (mouse_depth == kMouseStackDepth) {
    ReportError(kInsufficientMemory, kMouseStackFull);
    return;
  }
  mouse_stack[mouse_depth++] = mouse;
  // The caller starts with no hot spots of its own; the saved ones come
  // back with PopMouse.
  mouse.first_spot = spot_count;
}

void PopMouse() {
  if (!host::MousePresent()) return;
  if (mouse_depth == 0) {
    ReportError(kInvalidPointer, kMouseStackEmpty);
    return;
  }
  spot_count = mouse.first_spot;
  mouse = mouse_stack[--mouse_depth];
  host::ShowMouse(mouse.on);
}
