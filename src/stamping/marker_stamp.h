// Refreshing the date and time fields of BBS screen files and text files.
#pragma once

#include "text/short_string.h"

// BBS and TEXT stamp the file named by the typed file argument (BBS: its
// .ans and .asc screens). Names reach the file system as the user typed
// them, and the screen shows them in capitals.
void StampBbsScreens();
void StampTextFile();
void StampFile(const ShortString& name);
