#include "commands/date_rename.h"

#include "app/exit.h"

void DateRename(const ShortString&) { QuitProgram(0); }
void DoyRename(const ShortString&) { QuitProgram(0); }
