// DATEVAR, TIMEVAR and DT: CDATE and CTIME in the calling shell.
#pragma once

void SetDateVar();
void SetTimeVar();
