// ShortString to and from std::string, for test expectations that print.
#pragma once

#include "platform/common/text_conversion.h"
