/*
 * Holds the two number separators, '.' and ',' until SetNumberSeparators replaces both.
 */
#include "toolkit/entry_fields.h"

char DecimalPoint = '.';
char ThousandsSeparator = ',';

void StartEntryFields() {}

void SetNumberSeparators(char decimal_point, char thousands_separator) {
  DecimalPoint = decimal_point;
  ThousandsSeparator = thousands_separator;
}
