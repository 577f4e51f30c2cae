// ShortString to and from std::string, for test expectations that print.
#pragma once

#include "platform/posix/text_conversion.h"
