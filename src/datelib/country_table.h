// The country table: one row for each country code, which is also the
// date format it gives. Adding a country is adding a row here (and the
// hosts' tables of the locales that select it); every per-country text and
// rule of the core reads the row, and static_asserts beside the readers
// check each row fits them.
#pragma once

#include <cstdint>

// How the fields of a local date stand.
enum class FieldOrder : uint8_t { kMonthDayYear, kYearMonthDay, kDayMonthYear };

// The languages of the day and month names.
enum class Language : uint8_t { kEnglish, kItalian, kFrench, kGerman, kSpanish, kRussian };

// The long date's form.
enum class LongDateForm : uint8_t {
  kMonthDayOrdinal,  // Monday, January 22nd, 1996
  kDenDayMonth,      // Montag, den 22. Januar 1996
  kDayErMonth,       // Lundi 1er Janvier 1996
  kDayGenitive,      // the Russian day and the month in the genitive
};

// The form of the calendar's title line.
enum class TitleLineForm : uint8_t {
  kMonthDay,     // Monday January 22, 1996
  kDayDotMonth,  // Montag, 22. Januar 1996
  kDayMonth,     // Lundi 22 Janvier 1996
  kLongDate,     // the long date
};

// One country code (which is also its date format): everything that
// differs from one country to the next. The calendar's texts are code page
// 866 bytes where the row's code page is 866, code page 437 bytes
// otherwise.
struct CountryRow {
  uint16_t DosCode;  // the DOS country code that selects it; 0: none does
  const char* Name;  // as SHOWCFG names it; none where no DOS code selects the row
  FieldOrder Order;
  char Separator;  // between the fields of a local date
  Language Names;
  LongDateForm LongDate;
  TitleLineForm TitleLine;
  const char* WeekdayHeader;   // each initial above the second character of its day column
  const char* DayOfYearLabel;
  const char* JumpLetters;     // start of month, end of month, start of year, end of year
  char DayOfYearSeparator;     // of the first of the year the day of the year counts from
  uint16_t CodePage;
  char DecimalPoint;           // of numbers typed into entry fields
  char ThousandsSeparator;
};

constexpr uint16_t kWesternCodePage = 437;
constexpr uint16_t kRussianCodePage = 866;

// The country table, indexed by country code. Code 1 (year.month.day) is
// a date format only: no DOS code selects it. Each row, a line each: the
// DOS code, SHOWCFG's name, the local date's field order and separator,
// the names' language; the long date's and the title line's form; the
// calendar's weekday header, day of year label and jump letters; the
// separator of the first of the year the day of the year counts from, the
// code page, the entry fields' decimal point and thousands separator.
inline constexpr CountryRow kCountryTable[] = {
    {1, "United States", FieldOrder::kMonthDayYear, '/', Language::kEnglish,  // 0
     LongDateForm::kMonthDayOrdinal, TitleLineForm::kMonthDay,
     " S   M   T   W   T   F   S", "Day of Year", "mhyr",
     '/', kWesternCodePage, '.', ','},
    {0, nullptr, FieldOrder::kYearMonthDay, '.', Language::kEnglish,  // 1 (a date format only)
     LongDateForm::kMonthDayOrdinal, TitleLineForm::kDayMonth,
     " S   M   T   W   T   F   S", "Day of Year", "mhyr",
     '.', kWesternCodePage, '.', ','},
    {44, "Britain", FieldOrder::kDayMonthYear, '/', Language::kEnglish,  // 2
     LongDateForm::kMonthDayOrdinal, TitleLineForm::kDayMonth,
     " S   M   T   W   T   F   S", "Day of Year", "mhyr",
     '/', kWesternCodePage, '.', ','},
    {39, "Italy", FieldOrder::kDayMonthYear, '-', Language::kItalian,  // 3
     LongDateForm::kMonthDayOrdinal, TitleLineForm::kDayMonth,
     " D   L   M   M   G   V   S", "Il Giorno dell 'Anno", "meao",
     '-', kWesternCodePage, ',', '.'},
    {33, "France", FieldOrder::kDayMonthYear, '.', Language::kFrench,  // 4
     LongDateForm::kDayErMonth, TitleLineForm::kDayMonth,
     " D   L   M   M   J   V   S", "Jours de l'Ann\x82" "e", "msae",
     '.', kWesternCodePage, ',', '.'},
    {49, "Germany", FieldOrder::kDayMonthYear, '.', Language::kGerman,  // 5
     LongDateForm::kDenDayMonth, TitleLineForm::kDayDotMonth,
     " S   M   D   M   D   F   S", "Tag des Jahres", "mtjr",
     '.', kWesternCodePage, ',', '.'},
    {34, "Spain", FieldOrder::kDayMonthYear, '.', Language::kSpanish,  // 6
     LongDateForm::kMonthDayOrdinal, TitleLineForm::kDayMonth,
     " D   L   M   M   J   V   S", "El Dia del A\xA4o", "msao",
     '.', kWesternCodePage, ',', '.'},
    // Quebec's day of the year counts from a first of the year with slashes.
    {2, "Quebec", FieldOrder::kDayMonthYear, '.', Language::kFrench,  // 7
     LongDateForm::kDayErMonth, TitleLineForm::kDayMonth,
     " D   L   M   M   J   V   S", "Jours de l'Ann\x82" "e", "msae",
     '/', kWesternCodePage, ',', '.'},
    {7, "Russia", FieldOrder::kDayMonthYear, '.', Language::kRussian,  // 8
     LongDateForm::kDayGenitive, TitleLineForm::kLongDate,
     " \x82\xE1  \x8F\xAD  \x82\xE2  \x91\xE0  \x97\xE2  \x8F\xE2  \x91\xA1",  // Вс Пн Вт Ср Чт Пт Сб
     "\x84\xA5\xAD\xEC \xE1 \xAD\xA0\xE7\xA0\xAB\xA0 \xA3\xAE\xA4\xA0", "\xAC\xE6\xA3\xA4",  // День с начала года, мцгд
     '.', kRussianCodePage, '.', ' '},
};

constexpr uint8_t kCountryCount = sizeof(kCountryTable) / sizeof(kCountryTable[0]);
