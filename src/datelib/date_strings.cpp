// Date strings, their validation, and the day numbers behind them. The
// arithmetic keeps the program's own truncations (16- and 8-bit results,
// the 4000-year rule of the day numbers): stored dates and scripts depend
// on the numbers it gives.
#include "datelib/date_strings.h"

#include "datelib/country.h"
#include "platform/clock.h"
#include "platform/codes.h"
#include "text/text_helpers.h"
#include "toolkit/fatal_error.h"

uint8_t DateFormat = 0;
bool CenturyOn = false;
int16_t CenturyBase = 1900;

namespace {

constexpr int kDateWidth = 10;       // every date text is cut to this first
constexpr int kFieldWidth = 4;       // a field of a typed date keeps at most this
constexpr JulianDay kFirstGregorianDay = 2299161;  // 15 October 1582

constexpr char kDateToJulianContext[] = "[DateToJulian(";
constexpr char kDateFromJulianContext[] = "[DateFromJulian(";
constexpr char kDateFromContext[] = "[DateFrom(";
constexpr char kContextEnd[] = ")]";

// 32-bit arithmetic that wraps as the fixed-width registers did, for day
// numbers far outside the calendar.
int32_t Add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// A number right-aligned in `width` characters; the caller turns the
// blanks into zeros.
ShortString Aligned(int32_t value, int width) { return PadLeft(LongToText(value), width); }

// Characters `position` .. `position`+`count`-1 of `from`, as far as it
// reaches, appended to `text`.
void AppendPart(ShortString& text, const ShortString& from, int position, int count) {
  for (int i = position; i < position + count && i <= from.Length(); ++i) text += static_cast<char>(from.Char(i));
}

// The date cut to a date's width and brought to the standard form, as a
// copy (DateToStandard changes its argument).
ShortString Standard(const ShortString& date) {
  ShortString text = date;
  text.CutTo(kDateWidth);
  DateToStandard(text);
  return text;
}

}  // namespace

void RecordCenturyBase() {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  host::GetDate(year, month, day);
  CenturyBase = static_cast<int16_t>(year / 100 * 100);
}

bool ReadNumberField(const ShortString& field, int32_t& value) {
  return ReadNumberAt(field, 1, field.Length(), value);
}

bool ReadNumberAt(const ShortString& field, int position, int count, int32_t& value) {
  // The field is read in place: characters position .. position+count-1,
  // as far as the text reaches.
  if (position < 1) position = 1;
  int i = position - 1;
  int length = field.Length();
  if (count < length - i) length = i + (count < 0 ? 0 : count);
  while (i < length && field[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < length && field[i] == '$') {
    base = 16;
    ++i;
  }
  // $FFFFFFFF is -1.
  return DigitsToLong(field, i, length, base, negative, value);
}

int32_t NumberFieldOrZero(const ShortString& field) { return NumberAt(field, 1, field.Length()); }

int32_t NumberAt(const ShortString& text, int position, int count) {
  int32_t value = 0;
  return ReadNumberAt(text, position, count, value) ? value : 0;
}

void ReportInvalidParameter(const ShortString& context) {
  ErrorNumber = kInvalidParameter;
  ErrorContext = context;
  FatalError();
}

void SpacesToZeros(ShortString& text) {
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] == ' ') text[i] = '0';
  }
}

void DeleteSpaces(ShortString& text) {
  ShortString kept;
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] != ' ') kept += static_cast<char>(text[i]);
  }
  text = kept;
}

int16_t CenturyOf() { return CenturyBase; }

ShortString CenturyDigits() { return LongToText(CenturyBase).Copy(1, 2); }

void DateToStandard(ShortString& date) {
  date.CutTo(kDateWidth);
  // The strongest separator present: "-" over "." over "/".
  uint8_t separator = 0;
  if (date.Pos('/') != 0) separator = '/';
  if (date.Pos('.') != 0) separator = '.';
  if (date.Pos('-') != 0) separator = '-';
  if (separator == 0) return;

  // Three fields: before the first separator, before the next one (empty
  // when there is none), and the rest; each cut to 4 characters and
  // filled up to 2 with leading zeros.
  struct Field {
    uint8_t text[kFieldWidth];
    int length;
  };
  const int length = date.Length();
  const int first = date.Pos(static_cast<char>(separator)) - 1;
  int second = first + 1;
  while (second < length && date[second] != separator) ++second;
  Field fields[3] = {};
  auto take = [&date](Field& f, int from, int to) {
    for (int i = from; i < to && f.length < kFieldWidth; ++i) f.text[f.length++] = date[i];
  };
  take(fields[0], 0, first);
  if (second < length) {
    take(fields[1], first + 1, second);
    take(fields[2], second + 1, length);
  } else {
    take(fields[2], first + 1, length);
  }

  // Which typed field is the month, the day and the year, by FieldOrder.
  static constexpr int kOrders[3][3] = {{0, 1, 2}, {1, 2, 0}, {1, 0, 2}};
  static_assert(static_cast<int>(FieldOrder::kMonthDayYear) == 0 && static_cast<int>(FieldOrder::kYearMonthDay) == 1 &&
                static_cast<int>(FieldOrder::kDayMonthYear) == 2);
  const int* order = kOrders[static_cast<int>(DateFormatRow().Order)];
  uint8_t standard[3 * kFieldWidth + 2];
  int count = 0;
  for (int part = 0; part < 3; ++part) {
    const Field& f = fields[order[part]];
    if (part > 0) standard[count++] = '/';
    for (int pad = f.length; pad < 2; ++pad) standard[count++] = '0';
    for (int i = 0; i < f.length; ++i) standard[count++] = f.text[i];
  }
  if (count > kDateWidth) count = kDateWidth;
  date.SetLength(count);
  for (int i = 0; i < count; ++i) date[i] = standard[i];
}

void DateToLocal(ShortString& date) {
  date.CutTo(kDateWidth);
  const CountryRow& row = DateFormatRow();
  // The standard form is month/day/year already, as typed.
  if (row.Order == FieldOrder::kMonthDayYear) return;
  // The year in the width CenturyOn gives, whatever the text carries.
  const int year_width = CenturyOn ? 4 : 2;
  ShortString local;
  if (row.Order == FieldOrder::kYearMonthDay) {
    AppendPart(local, date, 7, year_width);
    local += row.Separator;
    AppendPart(local, date, 1, 2);
    local += row.Separator;
    AppendPart(local, date, 4, 2);
    date = local;
  } else {
    AppendPart(local, date, 4, 2);
    local += '/';
    AppendPart(local, date, 1, 2);
    local += '/';
    AppendPart(local, date, 7, year_width);
    date = local;
    if (date.Length() >= 3) date[2] = static_cast<uint8_t>(row.Separator);
    if (date.Length() >= 6) date[5] = static_cast<uint8_t>(row.Separator);
  }
  date.CutTo(kDateWidth);
}

bool IsLeapYear(int16_t year) {
  // The Gregorian rule without the 4000-year rule of the day numbers.
  if (year % 400 == 0) return true;
  if (year % 4 != 0) return false;
  return year % 100 != 0;
}

bool IsValidDate(const ShortString& date) {
  const ShortString text = Standard(date);
  if (text.Length() != 8 && text.Length() != 10) return false;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  if (!ReadNumberAt(text, 7, 4, year) || !ReadNumberAt(text, 1, 2, month) || !ReadNumberAt(text, 4, 2, day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (month == 2 && day > 29) return false;
  if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) return false;
  if (text.Length() == 8) year += CenturyOf();
  if (month == 2 && day == 29) return IsLeapYear(static_cast<int16_t>(year));
  return true;
}

DateParts DateSplit(const ShortString& standard_date) {
  ShortString text = standard_date;
  text.CutTo(kDateWidth);
  SpacesToZeros(text);
  int32_t year = 0;
  if (text.Length() == 8) {
    year = NumberAt(text, 7, 2) + CenturyOf();
  } else {
    year = NumberAt(text, 7, 4);
  }
  return DateParts{static_cast<int16_t>(year), static_cast<uint8_t>(NumberAt(text, 1, 2)),
                   static_cast<uint8_t>(NumberAt(text, 4, 2))};
}

JulianDay JulianFromParts(DateParts parts) {
  // The Julian-calendar count, moved to the Gregorian calendar (with one
  // more rule: years divisible by 4000 are common) from 15 October 1582.
  // There is no year 0: year 0 counts as year -1.
  int32_t y = parts.Year;
  int32_t big_y = y >= 0 ? y + 4716 : y + 4717;
  int32_t m = parts.Month;
  if (m < 3) {
    m += 12;
    big_y -= 1;
    y -= 1;
  }
  const int32_t j = 1461 * big_y / 4 + 153 * (m + 1) / 5 + parts.Day - 1524;
  const int32_t g = j + 2 - y / 100 + y / 400 - y / 4000;
  return g >= kFirstGregorianDay ? g : j;
}

DateParts PartsFromJulian(JulianDay day) {
  int32_t a = day;
  if (day >= kFirstGregorianDay) {
    // The days the Gregorian calendar drops against the Julian one: 31 in
    // 4000 years, 3 in 400 years, one a century.
    const int32_t z = Add32(day, -1721120);
    int32_t c = z / 1460969 * 31;
    int32_t r = z % 1460969;
    c += r / 146097 * 3;
    r %= 146097;
    c += r == 146096 ? 3 : r / 36524;
    a = Add32(Add32(day, c), -2);
  }
  const int32_t b = Add32(a, 1524);
  const int16_t big_c = static_cast<int16_t>(Add32(Mul32(20, b), -2442) / 7305);
  const int32_t d = 1461 * int32_t{big_c} / 4;
  const int32_t e0 = Add32(b, -d);
  const int8_t e = static_cast<int8_t>(Mul32(10000, e0) / 306001);
  const uint8_t month = static_cast<uint8_t>(e < 14 ? e - 1 : e - 13);
  int16_t year = static_cast<int16_t>(month > 2 ? big_c - 4716 : big_c - 4715);
  if (year < 1) year = static_cast<int16_t>(year - 1);
  const uint8_t day_of_month = static_cast<uint8_t>(Add32(e0, -(306001 * int32_t{e} / 10000)));
  return DateParts{year, month, day_of_month};
}

JulianDay DateToJulian(const ShortString& date) {
  ShortString text = date;
  text.CutTo(kDateWidth);
  if (!IsValidDate(text)) {
    ReportInvalidParameter(ShortString(kDateToJulianContext) + text + kContextEnd);
    return 0;
  }
  DateToStandard(text);
  return JulianFromParts(DateSplit(text));
}

ShortString DateFromJulian(JulianDay day) {
  if (day < 0 || day > kLastJulianDay) {
    ReportInvalidParameter(ShortString(kDateFromJulianContext) + LongToText(day) + kContextEnd);
    return ShortString();
  }
  const DateParts parts = PartsFromJulian(day);
  const ShortString year = CenturyOn ? LongToText(parts.Year) : LastTwoDigits(parts.Year);
  return LocalDateText(Aligned(parts.Month, 2), Aligned(parts.Day, 2), year);
}

// The last two digits of a year, with a leading zero (years BC by their
// magnitude, so that the text stays two digits).
ShortString LastTwoDigits(int32_t year) {
  if (year < 0) year = -year;
  ShortString text = Aligned(year % 100, 2);
  SpacesToZeros(text);
  return text;
}

ShortString LocalDateText(const ShortString& month, const ShortString& day, const ShortString& year) {
  ShortString text = month + '/' + day + '/' + year;
  text.CutTo(kDateWidth);
  SpacesToZeros(text);
  DateToLocal(text);
  return text;
}

ShortString DateFrom(int16_t year, int8_t month, int8_t day) {
  const ShortString month_text = Aligned(month, 2);
  const ShortString day_text = Aligned(day, 2);
  int32_t full_year = year;
  const bool two_digit = year <= 99;
  if (two_digit) full_year += CenturyOf();
  full_year = static_cast<int16_t>(full_year);
  ShortString year_text = Aligned(full_year, 4);
  if (two_digit && !CenturyOn) year_text = year_text.Copy(3, 2);

  const ShortString result = LocalDateText(month_text, day_text, year_text);

  // Only February is checked against the length of the month.
  const bool in_range = month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                        !(month == 2 && day > 28 && !IsLeapYear(static_cast<int16_t>(full_year)));
  if (!in_range) {
    ShortString context =
        ShortString(kDateFromContext) + year_text + ',' + month_text + ',' + day_text + kContextEnd;
    SpacesToZeros(context);
    ReportInvalidParameter(context);
  }
  return result;
}

ShortString DateToday() {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  host::GetDate(year, month, day);
  if (!CenturyOn) year = static_cast<int16_t>(year % 100);
  return DateFrom(year, static_cast<int8_t>(month), static_cast<int8_t>(day));
}
