// The DOS host's keyboard and mouse: the BIOS keyboard service (INT 16h)
// and, when a driver is there, the mouse driver (INT 33h), polled for
// button presses and releases.
#include "platform/input.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_host.h"

namespace {

constexpr uint16_t kMouseVector = 0x33 * 4;
// An IRET as the vector's target means no driver (DOS 3 sets it so).
constexpr uint8_t kIret = 0xCF;

struct MouseState {
  bool checked;
  bool present;
  bool shown;
};
MouseState mouse;

// A mouse event that InputWaiting took from the driver, for ReadInput.
struct PendingEvent {
  bool waiting;
  host::InputEvent event;
};
PendingEvent pending;

// Buttons in the order of the driver's button numbers (0 left, 1 right,
// 2 middle) with their press bits; the release bit is the next one up.
constexpr uint8_t kPressBits[3] = {2, 8, 32};

dos::Regs Mouse(uint16_t ax, uint16_t bx = 0) {
  dos::Regs r;
  r.ax = ax;
  r.bx = bx;
  dos::Interrupt<0x33>(r);
  return r;
}

bool KeyReady() {
  uint16_t flags_zero;
  // Function 01h answers in the zero flag.
  asm volatile("movb $0x01, %%ah\n\tint $0x16\n\tmovw $0, %0\n\tjnz 1f\n\tmovw $1, %0\n1:"
               : "=r"(flags_zero)
               :
               : "ax", "cc", "memory");
  return flags_zero == 0;
}

// A press or release the driver has counted since the last look.
bool MouseButtonEvent(host::InputEvent& event) {
  for (uint16_t button = 0; button < 3; ++button) {
    for (uint16_t function = 5; function <= 6; ++function) {
      const dos::Regs r = Mouse(function, button);
      if (r.bx == 0) continue;
      event = host::InputEvent{};
      event.kind = host::InputKind::kMouse;
      event.buttons = static_cast<uint8_t>(kPressBits[button] << (function - 5));
      // The driver counts pixels; a text cell is eight of them each way.
      event.column = static_cast<uint8_t>(r.cx / 8 + 1);
      event.row = static_cast<uint8_t>(r.dx / 8 + 1);
      return true;
    }
  }
  return false;
}

bool MouseReporting() { return host::MousePresent() && mouse.shown; }

}  // namespace

namespace dos {

void FinishMouse() {
  if (!mouse.present) return;
  if (mouse.shown) Mouse(0x0002);
  mouse.shown = false;
  Mouse(0x0000);
}

void HidePointerForDrawing() {
  if (mouse.shown) Mouse(0x0002);
}

void ShowPointerAfterDrawing() {
  if (mouse.shown) Mouse(0x0001);
}

}  // namespace dos

namespace host {

bool InputWaiting() {
  if (KeyReady() || pending.waiting) return true;
  if (MouseReporting() && MouseButtonEvent(pending.event)) pending.waiting = true;
  return pending.waiting;
}

void ReadInput(InputEvent& event) {
  for (;;) {
    if (pending.waiting) {
      pending.waiting = false;
      event = pending.event;
      return;
    }
    if (KeyReady()) {
      dos::Regs r;
      r.ax = 0x0000;
      dos::Interrupt<0x16>(r);
      event = InputEvent{};
      event.kind = InputKind::kKey;
      const uint8_t character = static_cast<uint8_t>(r.ax & 0xFF);
      if (character == 0 || character == 0xE0) {
        event.scan_code = static_cast<uint8_t>(r.ax >> 8);
      } else {
        event.character = character;
      }
      return;
    }
    if (MouseReporting() && MouseButtonEvent(event)) return;
    // DOS's idle call: resident programs get the time while nothing happens.
    asm volatile("int $0x28" ::: "memory");
  }
}

uint8_t ShiftState() {
  dos::Regs r;
  r.ax = 0x0200;
  dos::Interrupt<0x16>(r);
  return static_cast<uint8_t>(r.ax & 0xFF);
}

bool MousePresent() {
  if (!mouse.checked) {
    mouse.checked = true;
    const uint16_t offset = dos::FarWord(0, kMouseVector);
    const uint16_t segment = dos::FarWord(0, kMouseVector + 2);
    if ((offset != 0 || segment != 0) && dos::FarByte(segment, offset) != kIret) {
      mouse.present = Mouse(0x0000).ax == 0xFFFF;
    }
  }
  return mouse.present;
}

void ShowMouse(bool shown) {
  if (!MousePresent() || shown == mouse.shown) return;
  Mouse(shown ? 0x0001 : 0x0002);
  mouse.shown = shown;
  pending.waiting = false;
  // Counts from before the pointer was shown are not the user's answer.
  if (shown) {
    for (uint16_t button = 0; button < 3; ++button) {
      Mouse(0x0005, button);
      Mouse(0x0006, button);
    }
  }
}

}  // namespace host
