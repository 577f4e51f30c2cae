// Placeholder bodies until the date library is built.
#include "datelib/date_strings.h"

uint8_t DateFormat = 0;
bool CenturyOn = false;
int16_t CenturyBase = 1900;

void RecordCenturyBase() {}
bool ReadNumberField(const ShortString&, int32_t& value) {
  value = 0;
  return false;
}
void SpacesToZeros(ShortString&) {}
void DeleteSpaces(ShortString&) {}
int16_t CenturyOf() { return CenturyBase; }
ShortString CenturyDigits() { return "19"; }
void DateToStandard(ShortString&) {}
void DateToLocal(ShortString&) {}
bool IsLeapYear(int16_t) { return false; }
bool IsValidDate(const ShortString&) { return false; }
DateParts DateSplit(const ShortString&) { return DateParts{1996, 1, 22}; }
JulianDay JulianFromParts(DateParts) { return 0; }
DateParts PartsFromJulian(JulianDay) { return DateParts{1996, 1, 22}; }
JulianDay DateToJulian(const ShortString&) { return 0; }
ShortString DateFromJulian(JulianDay) { return "01/22/96"; }
ShortString DateFrom(int16_t, int8_t, int8_t) { return "01/22/96"; }
ShortString DateToday() { return "01/22/96"; }
