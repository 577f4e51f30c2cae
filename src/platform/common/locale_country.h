// The DOS country code of the user's locale, by its language and
// territory, the same on every host that has locale names: the POSIX form
// ll_TT[.codeset][@modifier] and Windows' ll-TT (with a script between,
// "zh-Hans-CN", or a sort order after, "de-DE_phoneb").
#pragma once

// The territory's telephone code as DOS used it (US 1, GB 44, IT 39,
// FR 33, DE 49, ES 34, RU 7), 2 for Canada with French and 1 for every
// other territory, Canada with English among them (one telephone code
// cannot tell the two Canadas apart); 0 for C, POSIX or nothing.
int CountryFromLocale(const char* locale);
