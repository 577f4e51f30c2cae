// The console: whether standard input and output are one, the input modes
// the program changes, and their restoring on every way out (the end of
// the run, Ctrl-C, Ctrl-Break, a closed window or a logoff).
#include "platform/windows/windows_internal.h"

namespace {

struct Console {
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  bool out_is_console = false;
  bool in_is_console = false;
  DWORD in_mode_before = 0;
  bool in_mode_changed = false;
  CONSOLE_CURSOR_INFO cursor_before = {};
  bool cursor_known = false;
  bool mouse = false;
};

Console g_console;
// Fields written in place: an ending waits for this event.
HANDLE g_writes_done = nullptr;
volatile LONG g_held = 0;

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

DWORD InputMode() {
  // Keys one by one, Ctrl-C still the console's; with the mouse, its
  // events and quick-edit selection off, which would take the clicks.
  DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (g_console.mouse) return mode | ENABLE_MOUSE_INPUT;
  return mode | (g_console.in_mode_before & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
}

BOOL WINAPI OnEnding(DWORD) {
  if (g_held != 0 && g_writes_done != nullptr) WaitForSingleObject(g_writes_done, INFINITE);
  PutCursorBelowScreen();
  RestoreConsole();
  // Windows' own code for a program ended by Ctrl-C, as cmd.exe knows it.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void StartConsole() {
  g_console.out = GetStdHandle(STD_OUTPUT_HANDLE);
  g_console.in = GetStdHandle(STD_INPUT_HANDLE);
  g_console.out_is_console = IsConsole(g_console.out);
  g_console.in_is_console = IsConsole(g_console.in);
  if (g_console.out_is_console) g_console.cursor_known = GetConsoleCursorInfo(g_console.out, &g_console.cursor_before);
  g_writes_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  SetConsoleCtrlHandler(OnEnding, TRUE);
}

bool StdoutIsConsole() { return g_console.out_is_console; }
bool StdinIsConsole() { return g_console.in_is_console; }
HANDLE StdoutHandle() { return g_console.out; }
HANDLE StdinHandle() { return g_console.in; }

void EnterRawInput() {
  if (!g_console.in_is_console || g_console.in_mode_changed) return;
  if (!GetConsoleMode(g_console.in, &g_console.in_mode_before)) return;
  g_console.in_mode_changed = true;
  SetConsoleMode(g_console.in, InputMode());
}

void SetMouseInput(bool on) {
  g_console.mouse = on;
  if (g_console.in_mode_changed) SetConsoleMode(g_console.in, InputMode());
}

void RestoreConsole() {
  if (g_console.in_mode_changed) SetConsoleMode(g_console.in, g_console.in_mode_before);
  g_console.in_mode_changed = false;
  if (g_console.cursor_known) SetConsoleCursorInfo(g_console.out, &g_console.cursor_before);
}

void HoldEnding(bool held) {
  if (g_writes_done == nullptr) return;
  if (held) {
    ResetEvent(g_writes_done);
    InterlockedExchange(&g_held, 1);
  } else {
    InterlockedExchange(&g_held, 0);
    SetEvent(g_writes_done);
  }
}
