/*
 * Finds the first word over 255 characters among the leading three; 255 still fits.
 */
#include "platform/common/command_words.h"

int OverlongWord(const std::vector<std::string>& words) {
  for (size_t n = 0; n < words.size() && n < static_cast<size_t>(kWordsRead); ++n) {
    if (words[n].size() > kLongestWord) return static_cast<int>(n + 1);
  }
  return 0;
}
