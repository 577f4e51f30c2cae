// Settings: the configuration record, one instance for the run.
#pragma once

#include <cstdint>

#include "text/short_string.h"

struct SettingsRecord {
  ShortString Location;  // the program's directory with its trailing separator
  bool DisplayOn = true;
  uint8_t DateChar = '~';
  uint8_t TimeChar = '`';
  uint8_t Country = 0;
};

extern SettingsRecord Settings;
