/*
 * Holds the run's single argument record, resets it together with the settings, and upper-cases
 * names after their conversion for the screen.
 */
#include "settings/arguments.h"

#include "platform/process.h"
#include "settings/settings.h"
#include "text/text_helpers.h"

CommandArguments Arguments;

void ResetRunRecords() {
  Settings = SettingsRecord{};
  Arguments = CommandArguments{};
}

ShortString ShownName(const ShortString& typed) { return UpCaseText(host::ShownText(typed)); }
