// Date strings in the local and the standard form, their validation, and
// the conversion between dates and Julian day numbers.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// The library settings, one instance each for the run.
extern uint8_t DateFormat;   // a row of the country table: field order and separator of local dates
extern bool CenturyOn;       // built texts carry four-digit years
extern int16_t CenturyBase;  // the century of two-digit years (1900, 2000)

// A chronological day number: day 0 is 1 January 4713 BC.
using JulianDay = int32_t;

// The last day number that converts back to a date: 3 June 20000.
constexpr JulianDay kLastJulianDay = 9026059;

struct DateParts {
  int16_t Year;  // the full year, negative for years BC
  uint8_t Month;
  uint8_t Day;
};

// Start-up: CenturyBase from the system date.
void RecordCenturyBase();

// The number-field rule: leading spaces, an optional sign, decimal digits
// or "$" and hexadecimal digits; false for anything else, a trailing space
// or an empty field.
bool ReadNumberField(const ShortString& field, int32_t& value);
// The same rule where an unreadable field counts as 0.
int32_t NumberFieldOrZero(const ShortString& field);
// The field of `count` characters from `position` (from 1) of `text`, by
// the same rule; 0 when unreadable.
bool ReadNumberAt(const ShortString& text, int position, int count, int32_t& value);
int32_t NumberAt(const ShortString& text, int position, int count);

// Ends the program through the fatal error report with error 220
// ("Invalid parameter") and `context`, the operation and its arguments.
void ReportInvalidParameter(const ShortString& context);

void SpacesToZeros(ShortString& text);
void DeleteSpaces(ShortString& text);
int16_t CenturyOf();
ShortString CenturyDigits();
void DateToStandard(ShortString& date);
void DateToLocal(ShortString& date);
bool IsLeapYear(int16_t year);
bool IsValidDate(const ShortString& date);
DateParts DateSplit(const ShortString& standard_date);
JulianDay JulianFromParts(DateParts parts);
DateParts PartsFromJulian(JulianDay day);
JulianDay DateToJulian(const ShortString& date);
ShortString DateFromJulian(JulianDay day);
ShortString DateFrom(int16_t year, int8_t month, int8_t day);
// The last two digits of a year (of its magnitude for years BC).
ShortString LastTwoDigits(int32_t year);
// month + "/" + day + "/" + year, cut to a date's width, spaces made zeros,
// in the local form: the last step of every date the library builds.
ShortString LocalDateText(const ShortString& month, const ShortString& day, const ShortString& year);
ShortString DateToday();
