#include "datelib/date_strings.h"

uint8_t DateFormat = 0;
bool CenturyOn = false;
int16_t CenturyBase = 1900;

void RecordCenturyBase() {}
ShortString DateToday() { return ShortString(); }
