// The program's texts to and from the host's strings.
#pragma once

#include <string>

#include "text/short_string.h"

inline std::string StdText(const ShortString& text) {
  return std::string(reinterpret_cast<const char*>(text.Bytes()), static_cast<size_t>(text.Length()));
}

// Cut to a text's capacity, as every text is.
inline ShortString Short(const std::string& text) {
  return ShortString::FromBytes(text.data(), static_cast<int>(text.size()));
}
