// DATEVAR, TIMEVAR and DT: CDATE and CTIME in the calling shell.
#pragma once

void SetDateVar();
void SetTimeVar();

#include "text/short_string.h"

// CDATE := `value` in the calling shell (an empty value removes it); the
// report line "cDate Env Var set..." or its error line when `report`.
void StoreShellDate(const ShortString& value, bool report);
