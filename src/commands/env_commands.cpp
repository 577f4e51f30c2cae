#include "commands/env_commands.h"

void SetDateVar() {}
void SetTimeVar() {}
