// The PC text colours by name, and the two colours of the program's
// conventions: normal output after the banner, and the light red error
// lines.
#pragma once

#include <cstdint>

enum TextColour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kLightGrey = 7,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr uint8_t kNormalColour = kGreen;
constexpr uint8_t kErrorColour = kLightRed;
