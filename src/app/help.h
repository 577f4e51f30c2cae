// The command help, the calendar key screen and the printable help file.
#pragma once

[[noreturn]] void ShowHelp();
[[noreturn]] void ShowCalendarKeys();
void WriteHelpFile();
bool PauseOrQuit();
