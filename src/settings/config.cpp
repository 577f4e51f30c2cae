#include "settings/config.h"

#include "settings/settings.h"
#include "platform/process.h"

void FindLocation() { Settings.Location = host::ProgramDirectory(); }
void SetDefaultMarkers() {
  Settings.DateChar = '~';
  Settings.TimeChar = '`';
}
void ReadConfig() {}
void ShowConfig() {}
