// Countries: detection from the locale and the COUNTRY variable, the
// separators handed to the entry fields, and the names and long dates of
// all eight countries, byte for byte in their code pages.
#include "datelib/country.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "platform/system.h"
#include "support/short_text.h"
#include "toolkit/entry_fields.h"

namespace {

// Readable expectations: UTF-8 text turned into the code page bytes the
// program stores (Cyrillic by the layout of code page 866, the accented
// letters of the Western names by code page 437).
std::string CodePage(const std::string& utf8) {
  std::string bytes;
  // Each pass moves i itself, by one byte for ASCII and by two for a two-byte character, so the
  // loop header has no step.
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Joins the five low bits of the lead byte and the six of the next into the code point: é is
    // C3 A9, so (3 << 6) | 0x29 gives 0xE9. Expected texts must keep to ASCII and two-byte
    // characters, which covers Cyrillic and the accented Western letters used here.
    const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    i += 2;
    unsigned byte = 0;
    // Code page 866 splits the small letters: а..п start at 0xA0 but р..я at 0xE0, hence two
    // ranges. Я (U+042F) becomes 0x80 + 0x1F = 0x9F, and р (U+0440) becomes 0xE0.
    if (code >= 0x410 && code <= 0x42F) byte = 0x80 + (code - 0x410);       // А..Я
    else if (code >= 0x430 && code <= 0x43F) byte = 0xA0 + (code - 0x430);  // а..п
    else if (code >= 0x440 && code <= 0x44F) byte = 0xE0 + (code - 0x440);  // р..я
    else if (code == 0xE9) byte = 0x82;                                     // é
    else if (code == 0xFB) byte = 0x96;                                     // û
    else if (code == 0xE4) byte = 0x84;                                     // ä
    // Zero still stands here when no branch matched. The expectation reports it and lets the
    // conversion run on, so a letter new to the expected texts needs a branch above.
    EXPECT_NE(byte, 0u) << "no code page byte for U+" << std::hex << code;
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Converts before padding, because the width counts code page bytes: "Février" takes eight bytes
// in UTF-8 but seven on the screen, so width 9 adds two spaces.
std::string Padded(const std::string& utf8, size_t width) {
  std::string bytes = CodePage(utf8);
  bytes.resize(width, ' ');
  return bytes;
}

// The country, the century settings and the environment are process-wide, so the fixture sets the
// first two before each test and puts them back afterwards, when it also clears the variables that
// detection reads.
class Countries : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    unsetenv("COUNTRY");
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    unsetenv("LANG");
  }
  static void Reset() {
    // Through SetCountry this also restores DateFormat, the number separators and the code page.
    // With the base at 1900, the two-digit year 96 used below means 1996.
    SetCountry(0);
    CenturyOn = false;
    CenturyBase = 1900;
  }
  static void SetLocale(const char* locale) {
    // LC_ALL and LC_TIME go first so that a value left in either cannot outrank the LANG set here.
    // A null locale leaves the three of them unset.
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    if (locale == nullptr) {
      unsetenv("LANG");
    } else {
      setenv("LANG", locale, 1);
    }
  }
};

TEST_F(Countries, TheCountryVariableOverridesTheSystem) {
  struct Case {
    const char* value;
    uint8_t country;
  };
  // Spaces go before the cut to three characters, so "4 4" is 44. "049,850" is cut to "049" and
  // gives 49, while "49,850" is cut to "49,", which is no number. "0049" becomes "004", then 4,
  // which selects no row. A value of spaces still counts as set, so it gives the United States and
  // not the locale's country.
  const Case cases[] = {
      {"44", 2},      {" 44", 2},      {"4 4", 2},     {"39", 3},      {"33", 4},
      {"49", 5},      {"34", 6},       {"2", 7},       {"7", 8},       {"007", 8},
      {"049,850", 5}, {"49,850", 0},   {"1", 0},       {"001", 0},     {"000", 0},
      {"0", 0},       {"abc", 0},      {"44x", 0},     {"+7", 8},      {"$31", 5},
      {"-7", 0},      {"0049", 0},     {"   ", 0},     {"4", 0},       {"44 ", 2},
  };
  // A German locale makes the source visible: a case that wrongly fell back to the system would
  // give 5 instead of the expected 0.
  SetLocale("de_DE.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("COUNTRY=") + c.value);
    setenv("COUNTRY", c.value, 1);
    DetectCountry();
    EXPECT_EQ(ActiveCountry, c.country);
    EXPECT_EQ(DateFormat, c.country);
  }
}

// A row added to the country table is reached by its DOS code, and only
// rows with a DOS code are ever in effect.
TEST_F(Countries, EveryRowOfTheTableIsSelectedByItsDosCode) {
  SetLocale(nullptr);
  for (uint8_t code = 0; code < kCountryCount; ++code) {
    const CountryRow& row = kCountryTable[code];
    SCOPED_TRACE("country " + std::to_string(code));
    SetCountry(code);
    // Row 1 is a date format without a DOS code, so SetCountry(1) must put the United States in
    // effect; the detection half of the loop then has nothing to look up for it.
    EXPECT_EQ(ActiveCountry, row.DosCode == 0 ? 0 : code);
    if (row.DosCode == 0) continue;
    setenv("COUNTRY", std::to_string(row.DosCode).c_str(), 1);
    DetectCountry();
    EXPECT_EQ(ActiveCountry, code);
  }
}

TEST_F(Countries, TheSystemCountryComesFromTheLocale) {
  unsetenv("COUNTRY");
  SetLocale("de_DE.UTF-8");
  // Probes the host with a locale whose answer is known. Where it does not answer 49, the cases
  // below would test nothing in DetectCountry, so the test is skipped.
  if (host::CountryCode() != 49) GTEST_SKIP() << "the host does not read the locale yet";
  struct Case {
    const char* locale;
    uint8_t country;
  };
  // The language alone does not decide: fr_CA is Quebec but en_CA falls to the United States, as
  // do locales whose country has no row, such as nl_NL.
  const Case cases[] = {
      {"de_DE.UTF-8", 5}, {"en_GB.UTF-8", 2}, {"it_IT", 3},     {"fr_FR.ISO-8859-1", 4},
      {"es_ES.UTF-8", 6}, {"fr_CA.UTF-8", 7}, {"en_CA.UTF-8", 0}, {"ru_RU.UTF-8", 8},
      {"en_US.UTF-8", 0}, {"nl_NL.UTF-8", 0}, {"C", 0},          {"POSIX", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale == nullptr ? "unset" : c.locale);
    SetLocale(c.locale);
    DetectCountry();
    EXPECT_EQ(ActiveCountry, c.country);
  }
  // LC_ALL comes before LANG.
  SetLocale("en_US.UTF-8");
  // Must follow SetLocale, which clears LC_ALL.
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  DetectCountry();
  EXPECT_EQ(ActiveCountry, 8);
  // An unreadable COUNTRY gives the United States whatever the locale.
  setenv("COUNTRY", "49,850", 1);
  DetectCountry();
  EXPECT_EQ(ActiveCountry, 0);
}

TEST_F(Countries, SetCountryAppliesACodeAndItsSeparators) {
  struct Case {
    uint8_t code;
    uint8_t applied;
    char decimal_point;
    char thousands_separator;
  };
  // Code 1 is inside the table but has no DOS code, 9 is the first code past its end and 255 the
  // largest the type holds; the three become 0, separators included.
  const Case cases[] = {
      {0, 0, '.', ','}, {1, 0, '.', ','}, {2, 2, '.', ','}, {3, 3, ',', '.'}, {4, 4, ',', '.'},
      {5, 5, ',', '.'}, {6, 6, ',', '.'}, {7, 7, ',', '.'}, {8, 8, '.', ' '}, {9, 0, '.', ','},
      {255, 0, '.', ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    SetCountry(c.code);
    EXPECT_EQ(ActiveCountry, c.applied);
    EXPECT_EQ(DateFormat, c.applied);
    EXPECT_EQ(DecimalPoint, c.decimal_point);
    EXPECT_EQ(ThousandsSeparator, c.thousands_separator);
  }
}

// The expected names are written out a second time, unpadded and in UTF-8, so that a slip in the
// packed name texts or their widths shows up as a difference.
struct LanguageNames {
  uint8_t country;
  size_t day_width;
  const char* days[7];
  size_t month_width;
  const char* months[12];
};

// Countries 1, 2 and 7 have no entry because they share English or French; the test below checks
// them by sample.
const LanguageNames kLanguages[] = {
    {0, 9, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}, 9,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"}},
    {3, 9, {"Domenica", "Lunedi", "Martedi", "Mercoledi", "Giovedi", "Venerdi", "Sabato"}, 9,
     {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto", "Settembre", "Ottobre",
      "Novembre", "Dicembre"}},
    {4, 8, {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"}, 9,
     {"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre", "Octobre",
      "Novembre", "Décembre"}},
    {5, 10, {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}, 9,
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
      "Dezember"}},
    {6, 9, {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"}, 10,
     {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
      "Noviembre", "Diciembre"}},
    {8, 11, {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"}, 8,
     {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь",
      "Декабрь"}},
};

// Sunday 7 January 1996 to Saturday 13 January 1996, and the 15th of each
// month of 1996, in the local form of the country.
ShortString LocalDate(int month, int day) { return DateFrom(96, static_cast<int8_t>(month), static_cast<int8_t>(day)); }

TEST_F(Countries, NamesOfEveryLanguageByteForByte) {
  for (const LanguageNames& language : kLanguages) {
    SCOPED_TRACE(int(language.country));
    SetCountry(language.country);
    for (int day = 0; day < 7; ++day) {
      // For 8 January 1996 WeekDay counts the month as 13 of 1995: 8 + 36 + 95 + 23 + 4 - 38 =
      // 128, and 128 % 7 = 2, Monday. In English DayName then copies 9 characters from position (2
      // - 1) * 9 + 1 = 10.
      EXPECT_EQ(StdText(DayName(LocalDate(1, 7 + day))), Padded(language.days[day], language.day_width));
    }
    for (int month = 0; month < 12; ++month) {
      EXPECT_EQ(StdText(MonthName(LocalDate(month + 1, 15))), Padded(language.months[month], language.month_width));
    }
  }
  // The countries that share a language.
  for (const uint8_t country : {1, 2}) {
    SetCountry(country);
    EXPECT_EQ(StdText(DayName(LocalDate(1, 10))), "Wednesday");
    EXPECT_EQ(StdText(MonthName(LocalDate(9, 1))), "September");
  }
  SetCountry(7);
  EXPECT_EQ(StdText(DayName(LocalDate(1, 10))), "Mercredi");
  EXPECT_EQ(StdText(MonthName(LocalDate(8, 1))), CodePage("Août     "));
}

TEST_F(Countries, BlankDatesGiveBlankNames) {
  for (const uint8_t country : {0, 1, 5, 8}) {
    SetCountry(country);
    const char* blank = DateFormat == 0 ? "  /  /  " : "  .  .  ";
    // Blank results have fixed widths, 10 for a day and 9 for a month, whatever the language:
    // Russian day names are 11 wide and its month names 8.
    EXPECT_EQ(StdText(DayName(blank)), std::string(10, ' '));
    EXPECT_EQ(StdText(MonthName(blank)), std::string(9, ' '));
  }
  SetCountry(0);
  // Month 13 would start past the end of the packed names, and "xx" gives no month in 1..12
  // either; both get the blanks of a blank date.
  EXPECT_EQ(StdText(MonthName("13/01/96")), std::string(9, ' '));
  EXPECT_EQ(StdText(MonthName("xx/01/96")), std::string(9, ' '));
}

TEST_F(Countries, DayNameReadsTheYearFromTheLocalForm) {
  // 22 January 1996 is a Monday; with a four-digit year and CenturyOn off,
  // a day-first format sees the year "19" (1919, a Wednesday).
  SetCountry(0);
  EXPECT_EQ(StdText(DayName("01/22/1996")), "Monday   ");
  SetCountry(5);
  EXPECT_EQ(StdText(DayName("22.01.96")), "Montag    ");
  // The weekday of 22 January 1919 works out as 22 + 36 + 18 + 4 + 4 - 38 = 46, and 46 % 7 = 4,
  // Wednesday.
  EXPECT_EQ(StdText(DayName("22.01.1996")), "Mittwoch  ");
  CenturyOn = true;
  EXPECT_EQ(StdText(DayName("22.01.1996")), "Montag    ");
}

TEST_F(Countries, LongDatesOfAllEightCountries) {
  struct Case {
    uint8_t country;
    const char* monday_22nd;
    const char* monday_1st;
  };
  // Italy and Spain have the month-day-ordinal form in their rows, so their own names stand with
  // English suffixes. The 1st is tried as well because French writes "1er" for that day alone.
  const Case cases[] = {
      {0, "Monday, January 22nd, 1996", "Monday, January 1st, 1996"},
      {2, "Monday, January 22nd, 1996", "Monday, January 1st, 1996"},
      {3, "Lunedi, Gennaio 22nd, 1996", "Lunedi, Gennaio 1st, 1996"},
      {4, "Lundi 22 Janvier 1996", "Lundi 1er Janvier 1996"},
      {5, "Montag, den 22. Januar 1996", "Montag, den 1. Januar 1996"},
      {6, "Lunes, Enero 22nd, 1996", "Lunes, Enero 1st, 1996"},
      {7, "Lundi 22 Janvier 1996", "Lundi 1er Janvier 1996"},
      {8, "Понедельник, 22 Января 1996", "Понедельник, 1 Января 1996"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.country));
    SetCountry(c.country);
    EXPECT_EQ(StdText(LongDate(LocalDate(1, 22))), CodePage(c.monday_22nd));
    EXPECT_EQ(StdText(LongDate(LocalDate(1, 1))), CodePage(c.monday_1st));
    EXPECT_FALSE(CenturyOn);  // put back after the year
  }
  SetCountry(4);
  EXPECT_EQ(StdText(LongDate(LocalDate(1, 2))), "Mardi 2 Janvier 1996");
  SetCountry(0);
  // Year 00 is now 2000. A February date counts as month 14 of the year before, so this one also
  // takes WeekDay's step back across a century: 99 of century 19.
  CenturyBase = 2000;
  EXPECT_EQ(StdText(LongDate("02/29/00")), "Tuesday, February 29th, 2000");
  // Starting from true shows that LongDate puts back the value it found rather than simply
  // clearing the flag.
  CenturyOn = true;
  EXPECT_EQ(StdText(LongDate("12/31/1999")), "Friday, December 31st, 1999");
  EXPECT_TRUE(CenturyOn);
}

TEST_F(Countries, EnglishOrdinalsForEveryDayOfTheMonth) {
  SetCountry(0);
  for (int day = 1; day <= 31; ++day) {
    std::string suffix = "th";
    // 11, 12 and 13 keep "th" although they end in 1, 2 and 3, so the days are listed one by one
    // instead of tested by last digit.
    if (day == 1 || day == 21 || day == 31) suffix = "st";
    if (day == 2 || day == 22) suffix = "nd";
    if (day == 3 || day == 23) suffix = "rd";
    const std::string text = StdText(LongDate(LocalDate(1, day)));
    // Searching from the month onward leaves out the weekday, which changes with each day.
    EXPECT_NE(text.find("January " + std::to_string(day) + suffix + ", 1996"), std::string::npos) << text;
  }
}

TEST_F(Countries, RussianMonthsInTheGenitive) {
  // RussianGenitive drops a final й or ь and adds я: Май gives Мая, Январь gives Января. Март and
  // Август lose nothing and take а, which is why months 3 and 8 are singled out there.
  const char* genitives[12] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                               "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
  SetCountry(8);
  for (int month = 1; month <= 12; ++month) {
    const std::string text = StdText(LongDate(LocalDate(month, 15)));
    SCOPED_TRACE(month);
    EXPECT_NE(text.find(", 15 " + CodePage(genitives[month - 1]) + " 1996"), std::string::npos);
  }
}

}  // namespace
