// DATENAME and DOYNAME: renaming a file after today's date.
#pragma once

#include "text/short_string.h"

[[noreturn]] void DateRename(const ShortString& file_argument);
[[noreturn]] void DoyRename(const ShortString& file_argument);
