// Reading a run's transcript line by line: the lines the program wrote
// after its banner, and the farewell it ends with.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

inline constexpr char kFarewellLine[] = "Thank's for using Quillo!   (** DONATIONS APPRECIATED! **)";

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The transcript after the banner line, the "Compiled: " line and the
// empty line; the empty line is missing when nothing follows it.
inline std::vector<std::string> LinesAfterBanner(const RunResult& result) {
  const std::vector<std::string> lines = SplitLines(result.out);
  if (lines.size() < 3) return {};
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}
