/*
 * Holds the program's name lines and a build stamp that the build can override.
 */
#include "text/banner.h"

#ifndef QUILLO_BUILD_STAMP
#define QUILLO_BUILD_STAMP "01-Jan-1996 at 12:00:00 pm"
#endif

const char kBannerLine[] = "Quillo 1.03  Date and time utility  Copyright (C) the Quillo authors";
const char kCreditLine[] = "Quillo is free software: use it and pass it on at no charge.";
const char BuildStamp[] = QUILLO_BUILD_STAMP;
// Without the NUL: 11 + 4 + 11 characters.
static_assert(sizeof(BuildStamp) - 1 == 26, "the build stamp is DD-Mon-YYYY at hh:mm:ss pm");
