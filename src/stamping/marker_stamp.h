// Refreshing the date and time fields of BBS screen files and text files.
#pragma once

#include "text/short_string.h"

void StampBbsScreens(const ShortString& base_name);
void StampTextFile(const ShortString& name);
void StampFile(const ShortString& name);
