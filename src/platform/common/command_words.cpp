/*
 * Finds the first of the leading command words that is over the byte limit and builds the error
 * line from the number found.
 */
#include "platform/common/command_words.h"

int OverlongWord(const std::vector<std::string>& words) {
  for (size_t n = 0; n < words.size() && n < static_cast<size_t>(kWordsRead); ++n) {
    if (words[n].size() > kLongestWord) return static_cast<int>(n + 1);
  }
  return 0;
}

std::string OverlongWordLine(const std::vector<std::string>& words, int n) {
  // `n` counts from 1; 0, meaning no overlong word, would index out of range.
  const size_t bytes = words[static_cast<size_t>(n - 1)].size();
  return "quillo: argument " + std::to_string(n) + " is " + std::to_string(bytes) + " bytes long, more than the " +
         std::to_string(kLongestWord) + " bytes a word may have";
}
