#include "settings/arguments.h"

#include "settings/settings.h"

CommandArguments Arguments;

void ResetRunRecords() {
  Settings = SettingsRecord{};
  Arguments = CommandArguments{};
}
