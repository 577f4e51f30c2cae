#include "datelib/country.h"

uint8_t ActiveCountry = 0;

void DetectCountry() {}
void SetCountry(uint8_t code) { ActiveCountry = code; }
ShortString DayName(const ShortString&) { return ShortString(); }
ShortString MonthName(const ShortString&) { return ShortString(); }
ShortString LongDate(const ShortString&) { return ShortString(); }
