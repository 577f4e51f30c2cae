// ShortString to and from std::string, for test expectations that print.
#pragma once

#include <string>

#include "text/short_string.h"

inline std::string StdText(const ShortString& text) {
  return std::string(reinterpret_cast<const char*>(text.Bytes()), static_cast<size_t>(text.Length()));
}

inline ShortString Short(const std::string& text) {
  return ShortString::FromBytes(text.data(), static_cast<int>(text.size()));
}
