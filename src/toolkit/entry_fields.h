// The entry-field services: no command uses them, but they start with the
// rest and keep the country's decimal point and thousands separator.
#pragma once

extern char DecimalPoint;
extern char ThousandsSeparator;

// Start-up of the entry-field services (then the detected country is
// applied again).
void StartEntryFields();
void SetNumberSeparators(char decimal_point, char thousands_separator);
