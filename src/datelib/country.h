// Country settings: the row of the country table in effect, its detection
// at start-up and the day and month names of its language.
#pragma once

#include <cstdint>

#include "datelib/country_table.h"
#include "text/short_string.h"

// The row of a country code; a code past the table reads the United
// States' row.
const CountryRow& CountryRowOf(uint8_t code);
// The row of DateFormat; a format past the table writes dates as Britain
// does (day/month/year, slashes, English).
const CountryRow& DateFormatRow();

extern uint8_t ActiveCountry;  // a row of the table that a DOS code selects

void DetectCountry();
void SetCountry(uint8_t code);
ShortString DayName(const ShortString& date);
ShortString MonthName(const ShortString& date);
ShortString LongDate(const ShortString& date);
