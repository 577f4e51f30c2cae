// The host's country, environment and case-mapping services.
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace host {

// The DOS country code (telephone code) of the system; 0 when unknown.
int CountryCode();
// The value of an environment variable of this process; empty when unset.
ShortString GetEnv(const char* name);
// The country case map for one character 80h..A5h; false when the host
// has no case-mapping routine.
bool CaseMap(uint8_t c, uint8_t& upper);

}  // namespace host
