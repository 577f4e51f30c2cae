// The country table; the country in effect: its detection at start-up
// from the system and the COUNTRY variable, the separators it gives the
// entry fields, and the day and month names of its language. The names are
// stored as the screen shows them: code page 437 for the Western
// languages, code page 866 for Russian.
#include "datelib/country.h"

#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "platform/system.h"
#include "platform/video.h"
#include "text/text_helpers.h"
#include "toolkit/entry_fields.h"

uint8_t ActiveCountry = 0;

namespace {

// What every row must hold.
constexpr bool DosCodesDiffer() {
  for (int i = 0; i < kCountryCount; ++i) {
    for (int j = i + 1; j < kCountryCount; ++j) {
      if (kCountryTable[i].DosCode != 0 && kCountryTable[i].DosCode == kCountryTable[j].DosCode) return false;
    }
  }
  return true;
}
static_assert(DosCodesDiffer(), "each DOS country code selects one country");
static_assert(kCountryTable[0].DosCode != 0, "the United States is the country of every other code");

constexpr bool NamedWhereSelected() {
  for (const CountryRow& row : kCountryTable) {
    if ((row.DosCode != 0) != (row.Name != nullptr)) return false;
  }
  return true;
}
static_assert(NamedWhereSelected(), "a country a DOS code selects has a name, no other row has one");

constexpr bool CodePagesKnown() {
  for (const CountryRow& row : kCountryTable) {
    if (row.CodePage != kWesternCodePage && row.CodePage != kRussianCodePage) return false;
  }
  return true;
}
static_assert(CodePagesKnown(), "the screen knows code pages 437 and 866");

// Each language's names in one text of fields of equal width, the names
// filled up with spaces: days from Sunday, months from January.
constexpr char kEnglishDayNames[] =
    "Sunday   "
    "Monday   "
    "Tuesday  "
    "Wednesday"
    "Thursday "
    "Friday   "
    "Saturday ";
constexpr char kItalianDayNames[] =
    "Domenica "
    "Lunedi   "
    "Martedi  "
    "Mercoledi"
    "Giovedi  "
    "Venerdi  "
    "Sabato   ";
constexpr char kFrenchDayNames[] =
    "Dimanche"
    "Lundi   "
    "Mardi   "
    "Mercredi"
    "Jeudi   "
    "Vendredi"
    "Samedi  ";
constexpr char kGermanDayNames[] =
    "Sonntag   "
    "Montag    "
    "Dienstag  "
    "Mittwoch  "
    "Donnerstag"
    "Freitag   "
    "Samstag   ";
constexpr char kSpanishDayNames[] =
    "Domingo  "
    "Lunes    "
    "Martes   "
    "Miercoles"
    "Jueves   "
    "Viernes  "
    "Sabado   ";
constexpr char kRussianDayNames[] =
    "\x82\xAE\xE1\xAA\xE0\xA5\xE1\xA5\xAD\xEC\xA5"  // Воскресенье
    "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA"  // Понедельник
    "\x82\xE2\xAE\xE0\xAD\xA8\xAA    "  // Вторник
    "\x91\xE0\xA5\xA4\xA0      "  // Среда
    "\x97\xA5\xE2\xA2\xA5\xE0\xA3    "  // Четверг
    "\x8F\xEF\xE2\xAD\xA8\xE6\xA0    "  // Пятница
    "\x91\xE3\xA1\xA1\xAE\xE2\xA0    ";  // Суббота
constexpr char kEnglishMonthNames[] =
    "January  "
    "February "
    "March    "
    "April    "
    "May      "
    "June     "
    "July     "
    "August   "
    "September"
    "October  "
    "November "
    "December ";
constexpr char kItalianMonthNames[] =
    "Gennaio  "
    "Febbraio "
    "Marzo    "
    "Aprile   "
    "Maggio   "
    "Giugno   "
    "Luglio   "
    "Agosto   "
    "Settembre"
    "Ottobre  "
    "Novembre "
    "Dicembre ";
constexpr char kFrenchMonthNames[] =
    "Janvier  "
    "F\x82vrier  "  // Février
    "Mars     "
    "Avril    "
    "Mai      "
    "Juin     "
    "Juillet  "
    "Ao\x96t     "  // Août
    "Septembre"
    "Octobre  "
    "Novembre "
    "D\x82" "cembre ";  // Décembre
constexpr char kGermanMonthNames[] =
    "Januar   "
    "Februar  "
    "M\x84rz     "  // März
    "April    "
    "Mai      "
    "Juni     "
    "Juli     "
    "August   "
    "September"
    "Oktober  "
    "November "
    "Dezember ";
constexpr char kSpanishMonthNames[] =
    "Enero     "
    "Febrero   "
    "Marzo     "
    "Abril     "
    "Mayo      "
    "Junio     "
    "Julio     "
    "Agosto    "
    "Septiembre"
    "Octubre   "
    "Noviembre "
    "Diciembre ";
constexpr char kRussianMonthNames[] =
    "\x9F\xAD\xA2\xA0\xE0\xEC  "  // Январь
    "\x94\xA5\xA2\xE0\xA0\xAB\xEC "  // Февраль
    "\x8C\xA0\xE0\xE2    "  // Март
    "\x80\xAF\xE0\xA5\xAB\xEC  "  // Апрель
    "\x8C\xA0\xA9     "  // Май
    "\x88\xEE\xAD\xEC    "  // Июнь
    "\x88\xEE\xAB\xEC    "  // Июль
    "\x80\xA2\xA3\xE3\xE1\xE2  "  // Август
    "\x91\xA5\xAD\xE2\xEF\xA1\xE0\xEC"  // Сентябрь
    "\x8E\xAA\xE2\xEF\xA1\xE0\xEC "  // Октябрь
    "\x8D\xAE\xEF\xA1\xE0\xEC  "  // Ноябрь
    "\x84\xA5\xAA\xA0\xA1\xE0\xEC ";  // Декабрь

struct LanguageNames {
  const char* day_names;
  int day_width;
  const char* month_names;
  int month_width;
};

// Indexed by Language.
constexpr LanguageNames kLanguages[] = {
    {kEnglishDayNames, 9, kEnglishMonthNames, 9},  {kItalianDayNames, 9, kItalianMonthNames, 9},
    {kFrenchDayNames, 8, kFrenchMonthNames, 9},    {kGermanDayNames, 10, kGermanMonthNames, 9},
    {kSpanishDayNames, 9, kSpanishMonthNames, 10}, {kRussianDayNames, 11, kRussianMonthNames, 8},
};
static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == static_cast<int>(Language::kRussian) + 1);

static_assert(sizeof(kEnglishDayNames) - 1 == 7 * 9 && sizeof(kEnglishMonthNames) - 1 == 12 * 9);
static_assert(sizeof(kItalianDayNames) - 1 == 7 * 9 && sizeof(kItalianMonthNames) - 1 == 12 * 9);
static_assert(sizeof(kFrenchDayNames) - 1 == 7 * 8 && sizeof(kFrenchMonthNames) - 1 == 12 * 9);
static_assert(sizeof(kGermanDayNames) - 1 == 7 * 10 && sizeof(kGermanMonthNames) - 1 == 12 * 9);
static_assert(sizeof(kSpanishDayNames) - 1 == 7 * 9 && sizeof(kSpanishMonthNames) - 1 == 12 * 10);
static_assert(sizeof(kRussianDayNames) - 1 == 7 * 11 && sizeof(kRussianMonthNames) - 1 == 12 * 8);

// The names of DateFormat's language.
const LanguageNames& FormatNames() { return kLanguages[static_cast<int>(DateFormatRow().Names)]; }

constexpr uint8_t kUnitedStates = 0;
constexpr uint8_t kBritain = 2;

constexpr char kCountryVariable[] = "COUNTRY";
constexpr char kCountryPrefix[] = "COUNTRY=";
constexpr int kCountryDigits = 3;  // only the first three characters are read

constexpr char kBlankDate[] = "  /  /";
constexpr int kDateWidth = 10;

// Russian month names in the genitive, which the long date needs.
constexpr uint8_t kShortI = 0xA9;     // й
constexpr uint8_t kSoftSign = 0xEC;   // ь
constexpr uint8_t kLetterA = 0xA0;    // а
constexpr uint8_t kLetterYa = 0xEF;   // я

uint8_t CountryOfDosCode(int32_t dos_code) {
  for (uint8_t code = 0; code < kCountryCount; ++code) {
    const uint16_t row_code = kCountryTable[code].DosCode;
    if (row_code != 0 && row_code == dos_code) return code;
  }
  // Any other code is the United States.
  return kUnitedStates;
}

// The standard form of a date, and whether it is blank (an empty date
// entry field).
ShortString Standard(const ShortString& date, bool& blank) {
  ShortString text = date;
  text.CutTo(kDateWidth);
  DateToStandard(text);
  blank = TrimTrailingSpaces(text) == kBlankDate;
  return text;
}

// The number read from the COUNTRY variable: spaces removed, the first
// three characters, leading zeros dropped.
int32_t CountryVariableCode(const ShortString& value) {
  ShortString text = ShortString(kCountryPrefix) + value;
  DeleteSpaces(text);
  ShortString digits = TextAfter(kCountryPrefix, text).Copy(1, kCountryDigits);
  while (!digits.Empty() && (digits[0] == '0' || digits[0] == ' ')) digits.Delete(1, 1);
  return NumberFieldOrZero(TrimTrailingSpaces(digits));
}

ShortString RussianGenitive(const ShortString& original, int16_t month) {
  ShortString month_name = original;
  const uint8_t last = month_name.Last();
  if (last == kShortI || last == kSoftSign) month_name.SetLength(month_name.Length() - 1);
  month_name += static_cast<char>(month == 3 || month == 8 ? kLetterA : kLetterYa);
  return month_name;
}

ShortString EnglishOrdinal(uint8_t day) {
  switch (day) {
    case 1:
    case 21:
    case 31:
      return "st";
    case 2:
    case 22:
      return "nd";
    case 3:
    case 23:
      return "rd";
    default:
      return "th";
  }
}

}  // namespace

void DetectCountry() {
  int32_t code = host::CountryCode();
  const ShortString value = host::GetEnv(kCountryVariable);
  if (!value.Empty()) code = CountryVariableCode(value);
  ActiveCountry = CountryOfDosCode(code);
  DateFormat = ActiveCountry;
}

const CountryRow& CountryRowOf(uint8_t code) { return kCountryTable[code < kCountryCount ? code : kUnitedStates]; }

const CountryRow& DateFormatRow() { return kCountryTable[DateFormat < kCountryCount ? DateFormat : kBritain]; }

void SetCountry(uint8_t code) {
  // A code no DOS code selects is the United States.
  if (code >= kCountryCount || kCountryTable[code].DosCode == 0) code = kUnitedStates;
  ActiveCountry = code;
  DateFormat = code;
  const CountryRow& country = kCountryTable[code];
  SetNumberSeparators(country.DecimalPoint, country.ThousandsSeparator);
  // The names are bytes of the row's code page; the screen shows them so.
  host::SetCodePage(country.CodePage);
}

ShortString DayName(const ShortString& date) {
  bool blank = false;
  ShortString text = Standard(date, blank);
  if (blank) return ShortString::Repeat(' ', 10);
  // The weekday is read from the local form again: a four-digit year
  // comes through only under format 0 or while CenturyOn is set.
  DateToLocal(text);
  const int weekday = WeekDay(text);
  const LanguageNames& language = FormatNames();
  return ShortString(language.day_names).Copy((weekday - 1) * language.day_width + 1, language.day_width);
}

ShortString MonthName(const ShortString& date) {
  bool blank = false;
  const ShortString text = Standard(date, blank);
  if (blank) return ShortString::Repeat(' ', 9);
  const int32_t month = NumberAt(text, 1, 2);
  // No caller names a month outside 1..12; it gets the blanks of a blank
  // date rather than a piece of another name.
  if (month < 1 || month > 12) return ShortString::Repeat(' ', 9);
  const LanguageNames& language = FormatNames();
  ShortString name = ShortString(language.month_names).Copy((month - 1) * language.month_width + 1,
                                                            language.month_width);
  name.CutTo(kDateWidth);
  return name;
}

ShortString LongDate(const ShortString& date) {
  const bool century_on = CenturyOn;
  CenturyOn = true;
  const ShortString year = YearText(date);
  CenturyOn = century_on;

  ShortString month = TrimTrailingSpaces(MonthName(date));
  const ShortString day = DayText(date);
  const ShortString weekday = TrimTrailingSpaces(DayName(date));
  switch (DateFormatRow().LongDate) {
    case LongDateForm::kDenDayMonth:
      return weekday + ", den " + day + ". " + month + ' ' + year;
    case LongDateForm::kDayErMonth:
      return weekday + ' ' + day + (day == "1" ? "er " : " ") + month + ' ' + year;
    case LongDateForm::kDayGenitive:
      month = RussianGenitive(month, MonthOf(date));
      return weekday + ", " + day + ' ' + month + ' ' + year;
    case LongDateForm::kMonthDayOrdinal:
      break;
  }
  return weekday + ", " + month + ' ' + day + EnglishOrdinal(DayOf(date)) + ", " + year;
}
