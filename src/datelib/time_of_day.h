// Time of day from the timer tick count, and its 12-hour form.
#pragma once

#include "text/short_string.h"

void SyncTickCount();
ShortString TimeNow();
ShortString TimeAmPm(const ShortString& time);
double TimeToHours(const ShortString& time);
