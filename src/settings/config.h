// The configuration file beside the program, and the SHOWCFG screen.
#pragma once

#include "text/short_string.h"

void FindLocation();
void SetDefaultMarkers();
void ReadConfig();
void ShowConfig();

// `name` in the program's directory (Location). A name that would not fit
// in one text is not cut to some other file's name: the run ends with the
// run-time error for a path not found.
ShortString LocationFile(const char* name);
