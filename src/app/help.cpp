#include "app/help.h"

#include "app/exit.h"
#include "platform/process.h"

void ShowHelp() { QuitProgram(100); }
void ShowCalendarKeys() { host::Exit(0); }
void WriteHelpFile() {}
bool PauseOrQuit() { return true; }
