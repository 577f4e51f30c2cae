// The keyboard and mouse. From the console: its key and mouse events, put
// into the sequences an xterm sends and decoded by the shared decoder, so
// that every key and modifier means the same on every host. From a file or
// a pipe: its bytes, decoded the same way. At the end of input every read
// is ESC, so that nothing waits forever.
#include <string>

#include "platform/common/code_page.h"
#include "platform/common/input_queue.h"
#include "platform/input.h"
#include "platform/windows/windows_internal.h"

namespace {


struct Input {
  bool from_stdin = false;
  InputQueue queue;
  DWORD buttons = 0;  // the mouse buttons down at the last mouse event
};

Input& State() {
  static Input* input = new Input;
  return *input;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int Modifier(DWORD state) {
  int bits = 0;
  if (state & SHIFT_PRESSED) bits |= 1;
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) bits |= 2;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) bits |= 4;
  return 1 + bits;
}

// "ESC [ 1 ; m X" or "ESC [ X" (and the same for the "~" keys).
std::string Csi(const char* number, char final, int modifier) {
  std::string s = "\x1b[";
  if (modifier > 1) s += std::string(number[0] ? number : "1") + ";" + std::to_string(modifier);
  else s += number;
  return s + final;
}

std::string KeySequence(const KEY_EVENT_RECORD& key) {
  const int modifier = Modifier(key.dwControlKeyState);
  switch (key.wVirtualKeyCode) {
    case VK_UP: return Csi("", 'A', modifier);
    case VK_DOWN: return Csi("", 'B', modifier);
    case VK_RIGHT: return Csi("", 'C', modifier);
    case VK_LEFT: return Csi("", 'D', modifier);
    case VK_HOME: return Csi("", 'H', modifier);
    case VK_END: return Csi("", 'F', modifier);
    case VK_INSERT: return Csi("2", '~', modifier);
    case VK_DELETE: return Csi("3", '~', modifier);
    case VK_PRIOR: return Csi("5", '~', modifier);
    case VK_NEXT: return Csi("6", '~', modifier);
    case VK_F1: return modifier > 1 ? Csi("1", 'P', modifier) : "\x1bOP";
    case VK_F2: return modifier > 1 ? Csi("1", 'Q', modifier) : "\x1bOQ";
    case VK_F3: return modifier > 1 ? Csi("1", 'R', modifier) : "\x1bOR";
    case VK_F4: return modifier > 1 ? Csi("1", 'S', modifier) : "\x1bOS";
    case VK_F5: return Csi("15", '~', modifier);
    case VK_F6: return Csi("17", '~', modifier);
    case VK_F7: return Csi("18", '~', modifier);
    case VK_F8: return Csi("19", '~', modifier);
    case VK_F9: return Csi("20", '~', modifier);
    case VK_F10: return Csi("21", '~', modifier);
    case VK_F11: return Csi("23", '~', modifier);
    case VK_F12: return Csi("24", '~', modifier);
    // Whatever character a console gives with these (none, on some).
    case VK_ESCAPE: return "\x1b";
    case VK_RETURN: return "\r";
    case VK_BACK: return "\x7f";
    case VK_TAB: return modifier == 2 ? "\x1b[Z" : "\t";  // Shift-Tab as xterm sends it
    default: break;
  }
  const wchar_t c = key.uChar.UnicodeChar;
  if (c == 0) return std::string();  // Shift, Ctrl, Alt and the like alone
  std::string s;
  AppendUtf8(s, c);
  return s;
}

// SGR mouse reports: a press or a release of the button that changed.
std::string MouseSequence(const MOUSE_EVENT_RECORD& mouse, SHORT left, SHORT top) {
  Input& in = State();
  if (mouse.dwEventFlags != 0 && mouse.dwEventFlags != DOUBLE_CLICK) return std::string();  // moves, wheels
  const DWORD changed = mouse.dwButtonState ^ in.buttons;
  in.buttons = mouse.dwButtonState;
  struct Button {
    DWORD bit;
    int number;
  };
  constexpr Button kButtons[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 0},
                                 {FROM_LEFT_2ND_BUTTON_PRESSED, 1},
                                 {RIGHTMOST_BUTTON_PRESSED, 2}};
  std::string s;
  for (const Button& b : kButtons) {
    if (!(changed & b.bit)) continue;
    s += "\x1b[<" + std::to_string(b.number) + ";" + std::to_string(mouse.dwMousePosition.X - left + 1) + ";" +
         std::to_string(mouse.dwMousePosition.Y - top + 1) + ((mouse.dwButtonState & b.bit) ? "M" : "m");
  }
  return s;
}

// Adds what the console or the file has; a timeout of 0: only what is
// there now, any other: wait for it. False when nothing came.
bool Fetch(int timeout_ms) {
  Input& in = State();
  const bool wait = timeout_ms != 0;
  if (in.queue.ended || !in.from_stdin) {
    in.queue.ended = true;
    return false;
  }
  const HANDLE handle = StdinHandle();
  if (!StdinIsConsole()) {
    if (!wait) return false;
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr) || got == 0) {
      in.queue.ended = true;
      return false;
    }
    in.queue.pending.append(buffer, got);
    return true;
  }
  for (;;) {
    DWORD count = 0;
    if (!wait && (!GetNumberOfConsoleInputEvents(handle, &count) || count == 0)) return false;
    INPUT_RECORD record;
    if (!ReadConsoleInputW(handle, &record, 1, &count) || count == 0) {
      in.queue.ended = true;
      return false;
    }
    std::string bytes;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      bytes = KeySequence(record.Event.KeyEvent);
    } else if (record.EventType == MOUSE_EVENT) {
      CONSOLE_SCREEN_BUFFER_INFO info;
      SHORT left = 0, top = 0;
      if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        left = info.srWindow.Left;
        top = info.srWindow.Top;
      }
      bytes = MouseSequence(record.Event.MouseEvent, left, top);
    }
    if (bytes.empty()) continue;
    in.queue.pending += bytes;
    return true;
  }
}

// A file's bytes may end in a cut sequence whose rest is still to be read.
int SequenceWaitMs() { return -1; }

// While the window is too small for the screen only ESC counts.
bool OnlyEscape() { return StdinIsConsole() && ScreenHidden(); }

// A console event comes whole; from a file the bytes there decide.
InputSource Source() { return {Fetch, SequenceWaitMs, OnlyEscape, StdinIsConsole()}; }

}  // namespace

void UseStdinForInput() {
  Input& in = State();
  in = Input{};
  in.from_stdin = true;
  in.queue.ended = StdinHandle() == INVALID_HANDLE_VALUE || StdinHandle() == nullptr;
}

namespace host {

// Keys from a file or a pipe are never typed ahead.
bool InputWaiting() {
  Input& in = State();
  if (!StdinIsConsole()) return false;
  EnterRawInput();
  return QueuedEventWaiting(in.queue, Source(), ActiveCodePage());
}

void ReadInput(InputEvent& event) {
  EnterRawInput();
  ReadQueuedEvent(State().queue, Source(), ActiveCodePage(), event);
}

uint8_t ShiftState() { return State().queue.shift_state; }

bool MousePresent() { return true; }

void ShowMouse(bool shown) { SetMouseInput(shown); }

}  // namespace host
