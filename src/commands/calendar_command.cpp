#include "commands/calendar_command.h"

#include "app/exit.h"

void CalendarCommand() { QuitProgram(100); }
