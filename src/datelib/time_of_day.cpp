#include "datelib/time_of_day.h"

void SyncTickCount() {}
ShortString TimeNow() { return ShortString(); }
ShortString TimeAmPm(const ShortString& time) { return time; }
double TimeToHours(const ShortString&) { return 0.0; }
