#include "settings/error_log.h"

void LogError(const ShortString&) {}
