// The configuration file beside the program, and the SHOWCFG screen.
#pragma once

void FindLocation();
void SetDefaultMarkers();
void ReadConfig();
void ShowConfig();
