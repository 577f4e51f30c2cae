// Refreshing the date and time fields of BBS screen files and text files.
#pragma once

#include "text/short_string.h"

// Names are given as the user typed them: they reach the file system in
// that spelling, and the screen shows them in capitals.
void StampBbsScreens(const ShortString& base_name);
void StampTextFile(const ShortString& name);
void StampFile(const ShortString& name);
