// The speaker: Beep and the console's bell when someone watches the
// console; otherwise silent and instant, so scripts and tests never wait.
// A tone sounds during the pause that follows its start, as Beep plays a
// tone for a given time.
#include "platform/speaker.h"
#include "platform/windows/windows_internal.h"

namespace {

uint16_t g_tone = 0;

}  // namespace

namespace host {

void StartTone(uint16_t hertz) { g_tone = hertz; }
void StopTone() { g_tone = 0; }

void Bell() {
  if (!StdoutIsConsole()) return;
  DWORD written;
  WriteConsoleW(StdoutHandle(), L"\a", 1, &written, nullptr);
}

void Pause(uint16_t milliseconds) {
  if (!StdoutIsConsole()) return;
  // Beep takes 37 Hz to 32767 Hz.
  if (g_tone >= 37 && g_tone <= 32767 && Beep(g_tone, milliseconds)) return;
  Sleep(milliseconds);
}

}  // namespace host
